#pragma once
// The keys that mark an option of the question window: 1 to 4 on the top row or on the keypad,
// with Num Lock on or off, under any keyboard layout.

class QKeyEvent;

// The option (1..4) that a key press marks, 0 for any other key. An auto-repeated press and a
// press with Ctrl, Alt or Meta mark nothing.
int optionForKey(const QKeyEvent& event);
