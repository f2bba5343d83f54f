#pragma once
// The program's own deterministic generator: it starts from 0 at every program start and is
// never seeded from the clock, so a given test start always asks the same order.

#include <cstdint>

namespace quiz {

inline std::uint32_t RandomSeed = 0;

// Advances RandomSeed one step and returns a number in 0..n-1 (0 for n = 0).
int RandomBelow(int n);

} // namespace quiz
