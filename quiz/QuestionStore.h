#pragma once
// The question store and the arrays indexed by position: ten places each, indexed 1..10; place 0
// exists only so that indices match and is never used.

#include "platform/StringList.h"

#include <array>
#include <string>

namespace quiz {

inline constexpr int kMaxQuestions = 10;

// One stored question.
struct kltRec {
    platform::StringList Question; // text lines, in file order
    platform::StringList Answers;  // option lines, in file order; the first four are shown
    std::string Picture;           // picture file name (Windows-1251), "default.bmp" when none
};

// The records by question number (the order of the questions in the file).
using QuestionStore = std::array<kltRec, kMaxQuestions + 1>;

// One number per position of a test (Order, Key, Given).
using PositionArray = std::array<int, kMaxQuestions + 1>;

// Whether an emptying of the store also empties the picture names.
enum class Pictures { keep, clear };

// Empties the text and answer lists of every record; the picture names too when asked (the
// return to the menu keeps them until the next load sets them again).
void clearQuestions(QuestionStore& store, Pictures pictures);

} // namespace quiz
