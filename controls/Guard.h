#pragma once
// Every event handler runs inside guarded(): a failure ends the handler where it happened, is
// shown in the program's error box and the event loop goes on. No exception reaches Qt.

#include "platform/HandlerHold.h"

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace platform {

// Receives the text of the error box (after the full stop rule). Tests install a recorder;
// an empty sink restores the message box.
using ErrorSink = std::function<void(const QString& text)>;
void setErrorSink(ErrorSink sink);
// The same with the box's informative text, which names the file that a message such as "File
// access denied" is about (empty when there is none). Set, it takes the place of ErrorSink.
using ErrorDetailSink = std::function<void(const QString& text, const QString& detail)>;
void setErrorDetailSink(ErrorDetailSink sink);

// The program's title, the caption of the error box.
QString applicationTitle();

// Shows the error box for a failure.
void reportError(const std::exception& error) noexcept;
void reportErrorText(const QString& message, const QString& fileName = {}) noexcept;

template <class F> void guarded(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        reportError(error);
    } catch (...) {
        reportErrorText(QStringLiteral("Неизвестная ошибка"));
    }
}

// A slot that runs a handler inside the guard: connect(sender, &X::signal, receiver,
// guard([&] { ... })). While a wait holds the handlers (HandlerHold.h) it runs nothing: what the
// learner did meanwhile is dropped, as their input is.
template <class F> auto guard(F handler) {
    return [handler = std::move(handler)](auto&&...) {
        if (!handlersHeld())
            guarded(handler);
    };
}

// The same for a handler that must not be lost (a timer's tick): while a wait holds the
// handlers it runs once the wait is over, from the event loop.
template <class F> auto guardKept(F handler) {
    return [handler = std::move(handler)](auto&&...) {
        afterHandlersHeld([handler] { guarded(handler); });
    };
}

} // namespace platform
