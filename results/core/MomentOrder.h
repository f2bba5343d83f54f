#pragma once
// Attempts in the order of their moments, as the attempts table opens: a year's hundred
// thousand attempts are sorted in a few passes over them, not by comparing them one with
// another, since their moments span a few years of seconds at most.

#include <cstdint>
#include <utility>
#include <vector>

namespace results {

// A moment (seconds since the epoch) and what it belongs to.
using MomentItem = std::pair<std::int64_t, std::uint32_t>;

// Sorts by moment, then by the number beside it, in increasing order of both.
void sortByMoment(std::vector<MomentItem>& items);

} // namespace results
