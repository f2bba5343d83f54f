#pragma once
// What the author meant against what the program reads: lines that look like markers but are
// not, real markers that the steps took as text or answers, and what that does to the questions
// (two merged into one, one lost, the key shifted).

#include "check/Warnings.h"
#include "platform/StringList.h"
#include "quiz/Parser.h"

#include <vector>

namespace check {

// The notes for a file whose parse left trace; count is the number of questions the program
// reads (none when the parse failed).
std::vector<Note> intentNotes(const platform::StringList& lines, const quiz::ParseTrace& trace,
                              std::optional<int> count);

} // namespace check
