/*
 * Empties the shared lists and zeroes the counters, arrays and generator seed in place, so that
 * draws start again from seed 0.
 */
#include "quiz/TestState.h"

namespace quiz {

void resetTestState() {
    TopicFiles.clear();
    TestLines.clear();
    clearQuestions(Questions, Pictures::clear);
    Remaining = 0;
    Hours = 0;
    Minutes = 0;
    Seconds = 0;
    ReviewMode = false;
    Order.fill(0);
    Key.fill(0);
    Given.fill(0);
    Position = 0;
    CorrectCount = 0;
    QuestionCount = 0;
    Choice = 0;
    RandomSeed = 0;
}

} // namespace quiz
