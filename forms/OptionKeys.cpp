#include "forms/OptionKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// X11 key codes of the keys themselves, whatever symbols a layout puts on them: the top-row
// digits 1 to 4, then the keypad's 1 to 4. A layout whose top row gives no digits (French,
// say) still marks options with these.
int optionForX11KeyCode(quint32 code) {
    switch (code) {
    case 10:
    case 87:
        return 1;
    case 11:
    case 88:
        return 2;
    case 12:
    case 89:
        return 3;
    case 13:
    case 83:
        return 4;
    default:
        return 0;
    }
}

} // namespace

int optionForKey(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return 0;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    switch (event.key()) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        return event.key() - Qt::Key_0;
    default:
        break;
    }
    // The keypad with Num Lock off sends the keys printed below its digits.
    if (event.modifiers() & Qt::KeypadModifier) {
        switch (event.key()) {
        case Qt::Key_End:
            return 1;
        case Qt::Key_Down:
            return 2;
        case Qt::Key_PageDown:
            return 3;
        case Qt::Key_Left:
            return 4;
        default:
            break;
        }
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return optionForX11KeyCode(event.nativeScanCode());
    return 0;
}
