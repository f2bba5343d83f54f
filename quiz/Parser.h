#pragma once
// Reading a test file's lines into the question store.

#include "quiz/TestState.h"

#include <functional>
#include <string>

namespace quiz {

struct ParsedTest {
    int count = 0;       // number of question blocks, 1..10
    std::string keyLine; // the line after the key marker
};

// Parses lines as a test file: calls onTitle with line 0 first (so a caller can show the title
// even when the parse fails later), empties the ten records, then fills them from the question
// blocks. Throws EListError when the steps run past the last line, and refuses a file with more
// than ten questions or none ("В тесте больше десяти вопросов.", "В тесте нет ни одного
// вопроса.") with platform::Exception.
ParsedTest parseTest(const platform::StringList& lines,
                     std::array<kltRec, kMaxQuestions + 1>& store,
                     const std::function<void(const std::string& title)>& onTitle = {});

} // namespace quiz
