#pragma once
// While the program waits, with the windows painting, for something that a handler asked for (a
// picture drawn by the metafile helper), no handler of any window may run: a press, a key, a
// screen reader's action or another window's timer would otherwise start a second action inside
// the first, or land on a screen that is not yet whole. The guard of every handler asks here;
// what must not be lost (a tick of the clock, the undoing of a mark made meanwhile) is done once
// the wait is over, from the event loop.

#include <functional>

namespace platform {

// True while a hold lives.
bool handlersHeld();

// Holds the handlers while it lives; holds inside holds are one.
class HandlerHold {
public:
    HandlerHold();
    ~HandlerHold();
    HandlerHold(const HandlerHold&) = delete;
    HandlerHold& operator=(const HandlerHold&) = delete;
};

// Runs action now when no hold lives; otherwise from the event loop once none does, in the order
// asked (and later again should a new hold have begun by then).
void afterHandlersHeld(std::function<void()> action);

} // namespace platform
