#include "quiz/Random.h"

namespace quiz {

Draw RandomBelow(std::uint32_t seed, int n) {
    const std::uint32_t next = seed * 134775813u + 1u;
    // The high half of the 64-bit product scales the state onto 0..n-1.
    return {int((std::int64_t(n) * std::int64_t(next)) >> 32), next};
}

} // namespace quiz
