#include "controls/HeldClick.h"

#include "platform/HandlerHold.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>

namespace controls {
namespace {

// Watches one button: a press during a hold marks it, and the timer event that would click it
// is handed to the button with its signals blocked, which ends the press and emits nothing.
class HeldClickFilter : public QObject {
public:
    explicit HeldClickFilter(QAbstractButton* button)
        : QObject(button)
        , m_button(button) {
        connect(button, &QAbstractButton::pressed, this, [this] {
            if (platform::handlersHeld())
                m_pressedInHold = true;
        });
        connect(button, &QAbstractButton::released, this, [this] {
            if (!platform::handlersHeld() && !m_spending)
                m_pressedInHold = false;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button || event->type() != QEvent::Timer || !m_pressedInHold || m_spending)
            return false;
        m_spending = true;
        {
            const QSignalBlocker quiet(m_button);
            static_cast<QObject*>(m_button)->event(event);
        }
        m_spending = false;
        if (!m_button->isDown())
            m_pressedInHold = false;
        return true;
    }

private:
    QAbstractButton* m_button;
    bool m_pressedInHold = false;
    bool m_spending = false;
};

} // namespace

void dropClicksPressedInHold(QAbstractButton* button) {
    button->installEventFilter(new HeldClickFilter(button));
}

} // namespace controls
