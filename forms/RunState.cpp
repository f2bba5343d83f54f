#include "forms/RunState.h"

#include "quiz/Clock.h"
#include "quiz/StartTest.h"
#include "quiz/TestState.h"

void startTestState(int count, const std::string& keyLine,
                    const std::function<void()>& resetReviewRow) {
    quiz::requireStorableCount(count);
    quiz::CorrectCount = 0;
    quiz::Remaining = count + 1;
    quiz::QuestionCount = count;
    // Position by position, so that a bad key character leaves the positions before it set up.
    for (int p = 1; p <= count; ++p) {
        quiz::Order[size_t(p)] = p;
        quiz::Key[size_t(p)] = quiz::keyDigit(keyLine, p);
        quiz::Given[size_t(p)] = 0;
        if (p == 1 && resetReviewRow)
            resetReviewRow();
    }
    const quiz::Shuffle shuffled = quiz::shuffle(quiz::Order, quiz::Key, count, quiz::RandomSeed);
    quiz::Order = shuffled.order;
    quiz::Key = shuffled.key;
    quiz::RandomSeed = shuffled.seed;
    quiz::Position = 1;
}

void tickClock() {
    const quiz::ClockTime next = quiz::tick({quiz::Hours, quiz::Minutes, quiz::Seconds});
    quiz::Hours = next.hours;
    quiz::Minutes = next.minutes;
    quiz::Seconds = next.seconds;
}
