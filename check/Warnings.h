#pragma once
// Notes for the author of a test file about things that do not stop the test but that a
// learner would notice.

#include "quiz/TestState.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string>

namespace check {

// A file the menu would not list because its name does not end in ".klt".
std::optional<QString> nameWarning(const QString& fileName);

// Every note about questions 1..count of a test that starts: key digits, answer lines, pictures.
// testDir is the folder the program would run in (pictures are looked up there).
QStringList questionWarnings(const quiz::QuestionStore& store, int count,
                             const std::string& keyLine, const QString& testDir);

// The notes about one question.
std::optional<QString> keyWarning(int question, int keyDigit);
std::optional<QString> answersWarning(int question, int answerLines);
std::optional<QString> pictureWarning(int question, const std::string& picture,
                                      const QString& testDir);

} // namespace check
