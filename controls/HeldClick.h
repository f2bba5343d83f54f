#pragma once
// A screen reader's press of a button is a click some 100 ms later, from the button's own timer.
// A press made while a wait holds the handlers (platform/HandlerHold.h) must not click later,
// on a screen where something else may stand by then: its click is spent without a signal.

class QAbstractButton;

namespace controls {

// Spends, silently, every click of button whose press came while the handlers were held.
void dropClicksPressedInHold(QAbstractButton* button);

} // namespace controls
