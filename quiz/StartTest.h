#pragma once
// The part of a test start that sets the state: counters, the key by position, the shuffle.

#include <functional>
#include <string>

namespace quiz {

// Sets CorrectCount, Remaining, QuestionCount; Order, Key, Given by position (calling
// resetReviewRow once position 1 is done); then 100 exchanges drawn from RandomBelow; then
// Position := 1. Throws EConvertError for a key character that is not a digit or missing.
void startTestState(int count, const std::string& keyLine,
                    const std::function<void()>& resetReviewRow = {});

} // namespace quiz
