#pragma once
// What the readable report says about a file beyond the program's own messages: which line a
// failure comes from and what to do about it, and files saved in UTF-8 or in an encoding that
// the program does not read.

#include "check/Warnings.h"
#include "platform/StringList.h"
#include "quiz/Parser.h"

#include <QString>
#include <vector>

namespace check {

// The Russian word for n things: one, few, many ("вопрос", "вопроса", "вопросов").
QString plural(int n, const char* one, const char* few, const char* many);

// The explanation of a failure to read the file's lines up to the key (the parse's error),
// from where the parse stood when it failed. lineCount is the number of lines of the file.
Note explainParseFailure(const quiz::ParseTrace& trace, int lineCount, const QString& message);

// The explanation of a key line that the start of the test refuses.
Note explainKeyFailure(const quiz::ParseTrace& trace, int count, const std::string& keyLine);

// The explanation of a file that cannot be opened or read.
Note explainOpenFailure(const QString& message);

// The notes about a file saved in UTF-8: that the program turns it into Windows-1251, that it
// will not work on Windows, the command that converts it, and each line where a character has no
// place in Windows-1251. nativeName is the file's name for the command.
std::vector<Note> encodingNotes(const platform::StringList& lines, const QString& shownName);

// The explanation of a file saved in an encoding that the program does not read, with the iconv
// command that converts it.
Note foreignEncodingNote(const platform::EncodingGuess& guess, const QString& shownName);

// A name as a shell word, for a command to copy.
QString shellWord(const QString& name);

} // namespace check
