#include "forms/FirstFrame.h"

#include "controls/Guard.h"
#include "forms/Startup.h"
#include "forms/_sprav.h"
#include "forms/main.h"

#include <QEvent>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

struct FirstFrameState {
    bool othersPending = false;
    bool framePassed = false;
    std::vector<std::function<void()>> actions;
};

FirstFrameState& state() {
    static FirstFrameState current;
    return current;
}

void firstFrameShown() {
    finishCreation();
    state().framePassed = true;
    std::vector<std::function<void()>> actions = std::exchange(state().actions, {});
    for (const std::function<void()>& action : actions)
        platform::guarded(action);
}

// Watches the menu for its first paint. The window's picture goes to the screen right after
// the paint event, in the same pass of the event loop; a zero timer runs once that is done.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(QWidget* menu)
        : QObject(menu) {
        menu->installEventFilter(this);
    }
    ~FirstFrameWatch() override {
        // A menu destroyed before its first frame takes the later windows with it.
        if (!m_shown)
            state().othersPending = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_queued) {
            m_queued = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_shown = true;
                firstFrameShown();
                deleteLater();
            });
        }
        return false;
    }

private:
    bool m_queued = false;
    bool m_shown = false;
};

} // namespace

void createMenuFirst() {
    state().othersPending = false;
    state().framePassed = false;
    createMenuForm();
    // The help file is read before any window is shown: its error box comes before the menu,
    // while the help window itself is created after the menu's first frame.
    readHelpAhead();
    if (!Form1) {
        createOtherForms();
        return;
    }
    state().othersPending = true;
    new FirstFrameWatch(Form1);
}

void finishCreation() {
    if (!state().othersPending)
        return;
    state().othersPending = false;
    createOtherForms();
}

void afterFirstFrame(std::function<void()> action) {
    if (state().framePassed) {
        platform::guarded(action);
        return;
    }
    state().actions.push_back(std::move(action));
}
