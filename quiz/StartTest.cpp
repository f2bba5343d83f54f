#include "quiz/StartTest.h"

#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "quiz/Parser.h"
#include "quiz/Random.h"
#include "quiz/TestState.h"

#include <utility>

namespace quiz {

namespace {

// Character p of the key line (from 1) read as a decimal number, or the conversion error with
// that character (nothing when the line is too short).
int keyDigit(const std::string& keyLine, int p) {
    if (size_t(p) > keyLine.size())
        throw platform::EConvertError(QString());
    const char c = keyLine[size_t(p - 1)];
    if (c < '0' || c > '9')
        throw platform::EConvertError(platform::fromCp1251(std::string_view(&c, 1)));
    return c - '0';
}

} // namespace

void startTestState(int count, const std::string& keyLine,
                    const std::function<void()>& resetReviewRow) {
    // The arrays have ten places; the parser refuses other counts before a start gets here.
    if (count < 1)
        throw platform::Exception(noQuestionMessage());
    if (count > kMaxQuestions)
        throw platform::Exception(tooManyQuestionsMessage());

    CorrectCount = 0;
    Remaining = count + 1;
    QuestionCount = count;
    for (int p = 1; p <= QuestionCount; ++p) {
        Order[size_t(p)] = p;
        Key[size_t(p)] = keyDigit(keyLine, p);
        Given[size_t(p)] = 0;
        if (p == 1 && resetReviewRow)
            resetReviewRow();
    }
    // Always 100 exchanges (200 draws), so the order of a test depends only on its count and on
    // how many tests were started before it. A key travels with its question.
    for (int n = 0; n < 100; ++n) {
        const int a = RandomBelow(QuestionCount) + 1;
        const int b = RandomBelow(QuestionCount) + 1;
        if (a != b) {
            std::swap(Order[size_t(a)], Order[size_t(b)]);
            std::swap(Key[size_t(a)], Key[size_t(b)]);
        }
    }
    Position = 1;
}

} // namespace quiz
