#pragma once
// The program's start and end around its five windows; the window tests start the same way.

// Creates Form1 to Form5, hidden, in this order, then the run of a test that connects them. A
// failure while one is created is reported and start-up goes on with the next.
void createForms();

// The two halves of createForms(): the menu, Form1, and then Form2 to Form5. The program itself
// starts through createMenuFirst() (forms/FirstFrame.h), which puts its first frame between them.
void createMenuForm();
void createOtherForms();

// Shows the menu and runs the event loop until the menu is closed, whatever other windows are
// open; then releases the lists of the test state. Returns the event loop's exit code.
int runMenu();

// Destroys the run of a test and the five windows, and clears their pointers.
void destroyForms();
