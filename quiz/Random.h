#pragma once
// The program's own deterministic generator, as a function of its state: the program keeps the
// state in RandomSeed, which starts from 0 at every program start and is never seeded from the
// clock, so a given test start always asks the same order.

#include <cstdint>

namespace quiz {

// One draw: the number and the generator's state after it.
struct Draw {
    int value = 0;
    std::uint32_t seed = 0;
};

// Advances seed one step and returns a number in 0..n-1 (0 for n = 0) with the new state.
Draw RandomBelow(std::uint32_t seed, int n);

} // namespace quiz
