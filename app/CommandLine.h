#pragma once
// What the command line asks of the program: where to start (the working folder, a folder, a
// test file's folder with that test selected), whether to ask for a folder first, or a text to
// print. Only reads the file system; changes nothing.

#include <map>
#include <string>
#include <vector>

struct StartRequest {
    // Help or version text: print it on standard output and end with status 0.
    std::string print;
    // Bad input: the message for standard error and the error box; the program ends with 2.
    std::string error;
    // --ask-folder: when no folder or file is given, ask for the folder first.
    bool askFolder = false;
    // The folder to start in; empty for the working folder.
    std::string folder;
    // The name of the test file in that folder to select in the menu; empty for none.
    std::string testFile;
    // What the options set, by setting key ("journal/folder", "journal/askName"): the command
    // line is the first place of the settings. A folder given here is already absolute.
    std::map<std::string, std::string> settings;
    // --journal-status: print where the results go and what waits, and end.
    bool journalStatus = false;

    bool givesPlace() const { return !folder.empty(); }
};

// The exit status for bad input.
inline constexpr int kBadInputStatus = 2;

// Reads the arguments that follow the program's name, as bytes. A FOLDER or FILE.klt argument
// is checked here: the folder must exist and be readable, the file must be a readable regular
// file whose name ends in .klt (in any letter case).
StartRequest parseCommandLine(const std::vector<std::string>& args);

// The same checks for a folder chosen by other means (the folder dialog): an error message, or
// empty when the program can start there.
std::string checkFolder(const std::string& folder);

// The version line printed by --version.
std::string versionText();
