#include "quiz/StartTest.h"

#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "quiz/Parser.h"
#include "quiz/Random.h"

#include <utility>

namespace quiz {

void requireStorableCount(int count) {
    // The arrays have ten places; the parser refuses other counts before a start gets here.
    if (count < 1)
        throw platform::Exception(noQuestionMessage());
    if (count > kMaxQuestions)
        throw platform::Exception(tooManyQuestionsMessage());
}

int keyDigit(const std::string& keyLine, int p) {
    if (size_t(p) > keyLine.size())
        throw platform::EConvertError(QString());
    const char c = keyLine[size_t(p - 1)];
    if (c < '0' || c > '9')
        throw platform::EConvertError(platform::fromCp1251(std::string_view(&c, 1)));
    return c - '0';
}

PositionArray keyByPosition(const std::string& keyLine, int count) {
    PositionArray key{};
    for (int p = 1; p <= count; ++p)
        key[size_t(p)] = keyDigit(keyLine, p);
    return key;
}

Shuffle shuffle(PositionArray order, PositionArray key, int count, std::uint32_t seed) {
    // Always 100 exchanges, so the order of a test depends only on its count and on how many
    // tests were started before it.
    for (int n = 0; n < 100; ++n) {
        const Draw a = RandomBelow(seed, count);
        const Draw b = RandomBelow(a.seed, count);
        seed = b.seed;
        if (a.value != b.value) {
            std::swap(order[size_t(a.value + 1)], order[size_t(b.value + 1)]);
            std::swap(key[size_t(a.value + 1)], key[size_t(b.value + 1)]);
        }
    }
    return {order, key, seed};
}

} // namespace quiz
