#pragma once
// Notes for the author of a test file about things that do not stop the test from starting but
// that a learner would notice: some of them show an error box in the middle of the test.

#include "platform/StringList.h"
#include "quiz/Parser.h"
#include "quiz/TestState.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace check {

// One note: its text for the JSON warnings, the 1-based line it is about (0 for none), and
// whether the learner would get an error box because of it.
struct Note {
    QString text;
    int line = 0;
    bool errorBox = false;
    QString advice; // what to do, for the readable report (may be empty)
    QString code;   // a stable name for scripts ("questions-merged")
    // The learner would see something else than the author wrote, or an answer would be graded
    // against another key digit, without any error box.
    bool changesTest = false;

    bool isError() const { return errorBox || changesTest; }
};

// A note that the first report of a folder says in full and the later ones only point back to
// (default.bmp missing): its two forms, and the folder it is about.
struct OncePerFolder {
    QString folder;
    QString fullText;
    QString fullAdvice;
    QString pointerText; // its advice is empty
};

// Whether a report is clean: no error, and no note that changes the test for the learner (an
// error box, a question merged or lost, a key digit that grades nothing, ...).
bool cleanReport(const std::optional<QString>& error, const std::vector<Note>& notes);

// A file the menu would not list because its name does not end in ".klt".
std::optional<QString> nameWarning(std::string_view nativeName);

// Every note about questions 1..count of a test that starts: key digits, answer lines, pictures.
// testDir is the folder the program would run in (pictures are looked up there); trace gives the
// lines. A note said once per folder is given in full, and its forms are set in oncePerFolder.
std::vector<Note> questionNotes(const quiz::QuestionStore& store, int count,
                                const std::string& keyLine, const QString& testDir,
                                const quiz::ParseTrace& trace, const platform::StringList& lines,
                                std::optional<OncePerFolder>* oncePerFolder = nullptr);

// The notes about the key line of a test that starts, beyond its digits: longer than the
// questions, or text after it.
std::vector<Note> keyLengthNotes(int count, const std::string& keyLine, int line);

// A picture name that mixes Russian and Latin letters: the first letter of the smaller script.
std::optional<QString> mixedScriptLetter(std::string_view name);

// default.bmp's absence is said once per folder: by the folder's own report when a folder is
// checked (leftToFolder), else by the first file of the folder that needs it, in the order of
// the output (a file's report has both forms, see OncePerFolder). The first call for a
// folder returns true; defaultPictureTold says whether a file said it. These two are called by
// whatever writes the output, as it writes it (one thread at a time).
bool tellDefaultPictureOnce(const QString& testDir);
bool defaultPictureTold(const QString& testDir);
void leaveDefaultPictureToFolder(bool leftToFolder);

// The notes about one question.
std::optional<QString> keyWarning(int question, int keyDigit);
std::optional<QString> answersWarning(int question, int answerLines);
// A picture that would not show: the learner sees default.bmp, or an error box when the picture
// cannot be opened or default.bmp cannot be shown either. Results are kept for the whole run,
// as the folder listings are, and shared by the threads that check files at once.
std::optional<Note> pictureNote(int question, const std::string& picture, const QString& testDir);
// How a picture fares in testDir: nothing when it loads, else the loader's message; quiet is set
// when the question window then shows default.bmp without an error box.
std::optional<QString> pictureFailure(const std::string& picture, const QString& testDir,
                                      bool* quiet = nullptr);
// Forgets the pictures loaded so far (before the working directory changes; while no other
// thread checks a file).
void forgetPictureOutcomes();

} // namespace check
