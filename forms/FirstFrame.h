#pragma once
// The menu first: the program builds and shows its menu before the four windows that the menu
// does not show, and creates those right after the menu's first frame is on the screen, in
// their order, before anything can reach them.

#include <functional>

// Creates Form1 now, and Form2 to Form5 (hidden, in this order) once Form1's first frame has
// reached the screen, or earlier when finishCreation() is called. A failure while one is created
// is reported and start-up goes on with the next, as with createForms(). Without a menu the
// other windows are created at once.
void createMenuFirst();

// Creates the windows that createMenuFirst() left for later, now, in their order; does nothing
// when there are none. Every way from the menu to another window calls it first.
void finishCreation();

// Runs action once, right after the menu's first frame is on the screen and the other windows
// exist; at once when that moment has passed. For work that the first frame need not wait for.
void afterFirstFrame(std::function<void()> action);
