#include "controls/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// The Motif hints as window managers read them: flags, functions, decorations, input mode,
// status.
enum : uint32_t {
    kHintsFunctions = 1u << 0,
    kHintsDecorations = 1u << 1,
    kFuncMove = 1u << 2,
    kDecorBorder = 1u << 1,
    kDecorTitle = 1u << 3,
};

xcb_connection_t* x11Connection() {
#if QT_CONFIG(xcb)
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->connection();
#endif
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    free(reply);
    return result;
}

// A border and a title, no buttons; the window can be moved, nothing else.
void askForNoButtons(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t hints = atom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    const std::array<uint32_t, 5> value{kHintsFunctions | kHintsDecorations, kFuncMove,
                                        kDecorBorder | kDecorTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, hints, hints, 32,
                        uint32_t(value.size()), value.data());
}

// Qt writes the program's name for an empty title. Window managers take an empty property for a
// missing one and show a name of their own ("Unnamed Window"), so the title becomes a lone zero
// width space, which shows nothing.
void writeEmptyTitle(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    static const char kZeroWidthSpace[] = "\xe2\x80\x8b";
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netName, utf8, 8,
                            uint32_t(sizeof kZeroWidthSpace - 1), kZeroWidthSpace);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, "");
}

class FrameRules : public QObject {
public:
    FrameRules(QWidget* window, TitleButtons buttons)
        : QObject(window)
        , m_buttons(buttons) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            // The native window exists by now and is not mapped yet.
            writeProperties(window, true);
            break;
        case QEvent::WindowTitleChange:
            writeProperties(window, false);
            break;
        case QEvent::WindowStateChange:
            if (m_buttons == TitleButtons::None && (window->windowState() & Qt::WindowMinimized))
                QTimer::singleShot(0, window, [window] {
                    if (window->isVisible())
                        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                });
            break;
        default:
            break;
        }
        return false;
    }

private:
    void writeProperties(QWidget* window, bool showing) {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !window->testAttribute(Qt::WA_WState_Created))
            return;
        const auto id = xcb_window_t(window->winId());
        if (showing && m_buttons == TitleButtons::None)
            askForNoButtons(connection, id);
        if (window->windowTitle().isEmpty())
            writeEmptyTitle(connection, id);
        xcb_flush(connection);
    }

    TitleButtons m_buttons;
};

} // namespace

void frameWindow(QWidget* window, TitleButtons buttons) {
    window->installEventFilter(new FrameRules(window, buttons));
}

} // namespace platform
