#include "forms/RunState.h"

#include "quiz/Clock.h"
#include "quiz/StartTest.h"
#include "quiz/TestState.h"

#include <chrono>
#include <cstdint>

namespace {

bool newOrderEachStart = false;

// The clock's nanoseconds, mixed (the finaliser of splitmix64) so that two starts a moment
// apart begin far apart in the generator's sequence.
std::uint32_t clockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    auto x = std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return std::uint32_t(x ^ (x >> 32));
}

} // namespace

void setNewOrderEachStart(bool on) {
    newOrderEachStart = on;
}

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
    if (newOrderEachStart)
        quiz::RandomSeed = clockSeed();
    const quiz::Shuffle shuffled = quiz::shuffle(quiz::Order, quiz::Key, count, quiz::RandomSeed);
    quiz::Order = shuffled.order;
    quiz::Key = shuffled.key;
    quiz::RandomSeed = shuffled.seed;
    quiz::Position = 1;
}

int firstQuestionOfStart(int count) {
    if (newOrderEachStart || count < 1 || count > quiz::kMaxQuestions)
        return 0;
    quiz::PositionArray order{};
    for (int p = 1; p <= count; ++p)
        order[size_t(p)] = p;
    return quiz::shuffle(order, {}, count, quiz::RandomSeed).order[1];
}

void tickClock() {
    const quiz::ClockTime next = quiz::tick({quiz::Hours, quiz::Minutes, quiz::Seconds});
    quiz::Hours = next.hours;
    quiz::Minutes = next.minutes;
    quiz::Seconds = next.seconds;
}
