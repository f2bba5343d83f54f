#include "forms/FirstFrame.h"

#include "controls/Guard.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

struct FirstFrameState {
    std::function<void()> rest;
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

// Watches the window for its first paint. The window's picture goes to the screen right after
// the paint event, in the same pass of the event loop; a zero timer runs once that is done.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(QWidget* window)
        : QObject(window) {
        window->installEventFilter(this);
    }
    ~FirstFrameWatch() override {
        // A window destroyed before its first frame takes the rest of the start-up with it.
        if (!m_shown)
            state().rest = nullptr;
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

void holdUntilFirstFrame(QWidget* window, std::function<void()> rest) {
    state().rest = nullptr;
    state().framePassed = false;
    if (!window) {
        if (rest)
            rest();
        return;
    }
    state().rest = std::move(rest);
    new FirstFrameWatch(window);
}

void finishCreation() {
    std::function<void()> rest = std::exchange(state().rest, nullptr);
    if (rest)
        rest();
}

void afterFirstFrame(std::function<void()> action) {
    if (state().framePassed) {
        platform::guarded(action);
        return;
    }
    state().actions.push_back(std::move(action));
}
