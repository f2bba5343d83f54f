/*
 * Centres a window on its screen when it is first shown. An event filter owned by the window waits
 * for the Show event, moves the window and removes itself, so later showings are left alone.
 */
#include "controls/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

namespace {
class FirstShowCentring : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            if (QScreen* screen =
                    window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
                QRect frame = window->frameGeometry();
                // move() places the frame's corner, so the frame is centred, not the client area.
                frame.moveCenter(screen->availableGeometry().center());
                window->move(frame.topLeft());
            }
            // Only the first showing is centred.
            watched->removeEventFilter(this);
            // Deferred, because the filter is still inside its own eventFilter().
            deleteLater();
        }
        return false;
    }
};
} // namespace

void centreOnFirstShow(QWidget* window) {
    window->installEventFilter(new FirstShowCentring(window));
}

} // namespace platform
