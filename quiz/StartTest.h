#pragma once
// The values of a test start, as functions of the count, the key line and the generator's
// state: the key by position and the shuffle. The windows keep the state and write these values
// into it.

#include "quiz/QuestionStore.h"

#include <cstdint>
#include <string>

namespace quiz {

// Refuses a count that the store cannot hold: none ("В тесте нет ни одного вопроса.") or more
// than ten ("В тесте больше десяти вопросов."), with platform::Exception.
void requireStorableCount(int count);

// Character p of the key line (counted from 1) read as a decimal number. Throws EConvertError
// with that character when it is not a digit, and with nothing when the line is shorter than p.
int keyDigit(const std::string& keyLine, int p);

// The key of positions 1..count before the shuffle (position p holds question p), the other
// places 0; throws keyDigit's error for the first position whose character fails.
PositionArray keyByPosition(const std::string& keyLine, int count);

// The order and key after a shuffle, and the generator's state after its draws.
struct Shuffle {
    PositionArray order{};
    PositionArray key{};
    std::uint32_t seed = 0;
};

// Always 100 exchanges (200 draws from seed): a := RandomBelow(count) + 1, then b likewise; when
// a != b, order[a] and order[b] are exchanged and so are key[a] and key[b], so that a key travels
// with its question. The places after count are returned as given.
Shuffle shuffle(PositionArray order, PositionArray key, int count, std::uint32_t seed);

} // namespace quiz
