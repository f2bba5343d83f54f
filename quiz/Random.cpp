#include "quiz/Random.h"

namespace quiz {

int RandomBelow(int n) {
    RandomSeed = RandomSeed * 134775813u + 1u;
    // The high half of the 64-bit product scales the state onto 0..n-1.
    return int((std::int64_t(n) * std::int64_t(RandomSeed)) >> 32);
}

} // namespace quiz
