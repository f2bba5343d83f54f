#pragma once
// Notes for the author of a test file about things that do not stop the test from starting but
// that a learner would notice: some of them show an error box in the middle of the test.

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
};

// Whether a report is clean: no error, and no note that the program would show as an error box.
bool cleanReport(const std::optional<QString>& error, const std::vector<Note>& notes);

// A file the menu would not list because its name does not end in ".klt".
std::optional<QString> nameWarning(std::string_view nativeName);

// Every note about questions 1..count of a test that starts: key digits, answer lines, pictures.
// testDir is the folder the program would run in (pictures are looked up there); trace gives the
// lines.
std::vector<Note> questionNotes(const quiz::QuestionStore& store, int count,
                                const std::string& keyLine, const QString& testDir,
                                const quiz::ParseTrace& trace);

// The notes about one question.
std::optional<QString> keyWarning(int question, int keyDigit);
std::optional<QString> answersWarning(int question, int answerLines);
// A picture that would not show: the learner sees default.bmp, or an error box when the picture
// cannot be opened or default.bmp cannot be shown either. Results are kept for the whole run,
// as the folder listings are.
std::optional<Note> pictureNote(int question, const std::string& picture, const QString& testDir);
// Forgets the pictures loaded so far (before the working directory changes).
void forgetPictureOutcomes();

} // namespace check
