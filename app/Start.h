#pragma once
// The program's way from its command line to the topic menu: help and version, bad input,
// the folder question of a start from the desktop, and the folder the menu lists.

#include "app/CommandLine.h"
#include "platform/Settings.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// Tells the desktop which menu entry the program's windows belong to.
void nameApplication();

// Gives the program's windows its icon from the icon theme. The theme's lookup costs more than
// the menu's whole first frame, so the program sets it right after that frame.
void setProgramIcon();

// Before the application object exists: prints help or version, or reports bad input when no
// window can be shown (no display). args are the arguments that request was read from.
// Returns the exit status when the program ends here.
std::optional<int> endBeforeWindows(const StartRequest& request,
                                    const std::vector<std::string>& args);

// With the application object: reports bad input (standard error and the error box), asks for
// the folder when the request wants that (Cancel ends with 0; the folder chosen is kept for the
// next time in the settings, the only file the program writes) and makes the start folder the
// working folder. Returns the exit status when the program ends here; otherwise the name of the
// test file to select in the menu is left in request.testFile.
std::optional<int> enterStartFolder(StartRequest& request);

// Takes the settings that change how a test runs: "test/newOrderEachStart" seeds the order of
// the questions from the clock at each test start. Unset, everything is as without settings.
void applyTestSettings(const platform::Settings& settings);

// Shows bad input on standard error and, when the application object exists, in the error box.
// Returns the exit status for bad input.
int reportBadInput(const std::string& message);

// The folder that the folder question offers first: the one chosen last, when it still exists,
// otherwise the home folder.
QString lastChosenFolder();
