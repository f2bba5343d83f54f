/*
 * A count of living holds and one queue of waiting actions, both shared by the whole process,
 * decide whether an action runs at once or waits. When the last hold ends, the queued actions are
 * posted to the application object and pass through afterHandlersHeld again, so a newer hold
 * queues them once more.
 */
#include "platform/HandlerHold.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>
#include <vector>

namespace platform {
namespace {

int& depth() {
    static int holds = 0;
    return holds;
}

std::vector<std::function<void()>>& pending() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

} // namespace

bool handlersHeld() {
    return depth() > 0;
}

HandlerHold::HandlerHold() {
    ++depth();
}

HandlerHold::~HandlerHold() {
    // Of two nested holds, the inner one takes the count from 2 to 1 and releases nothing.
    if (--depth() > 0)
        return;
    // From the event loop: the handler that waited goes on first, then these, one by one.
    std::vector<std::function<void()>> actions = std::exchange(pending(), {});
    QCoreApplication* app = QCoreApplication::instance();
    for (std::function<void()>& action : actions) {
        if (!app)
            continue;
        QMetaObject::invokeMethod(
            app, [action = std::move(action)] { afterHandlersHeld(action); }, Qt::QueuedConnection);
    }
}

void afterHandlersHeld(std::function<void()> action) {
    if (!handlersHeld()) {
        action();
        return;
    }
    pending().push_back(std::move(action));
}

} // namespace platform
