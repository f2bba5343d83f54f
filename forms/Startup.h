#pragma once
// The program's start and end around its five windows; the window tests start the same way.

// Creates Form1 to Form5, hidden, in this order, then the run of a test that connects them. A
// failure while one is created is reported and start-up goes on with the next.
void createForms();

// The two halves of createForms(): the menu, Form1, and then Form2 to Form5. The program itself
// starts through createMenuFirst(), which puts the menu's first frame between them.
void createMenuForm();
void createOtherForms();

// The menu first: creates Form1 now and reads the help file (its error box comes before any
// window is shown), and Form2 to Form5 (hidden, in this order) once Form1's first frame has
// reached the screen, or earlier when finishCreation() (forms/FirstFrame.h) is called. A failure
// while one is created is reported and start-up goes on with the next, as with createForms().
// Without a menu the other windows are created at once.
void createMenuFirst();

// Shows the menu and runs the event loop until the menu is closed, whatever other windows are
// open; then releases the lists of the test state. Returns the event loop's exit code.
int runMenu();

// Destroys the run of a test and the five windows, and clears their pointers.
void destroyForms();
