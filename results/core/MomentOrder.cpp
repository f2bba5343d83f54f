/*
 * Sorts pairs of moment and number, by a radix sort when there are many and their moments lie
 * close enough, otherwise by std::sort. Both ways give the same order, so the choice affects only
 * speed.
 */
#include "results/core/MomentOrder.h"

#include <algorithm>
#include <array>

namespace results {

void sortByMoment(std::vector<MomentItem>& items) {
    constexpr int kBits = 11;
    constexpr int kPasses = 3; // moments within 2^33 seconds of each other: two centuries
    constexpr size_t kBuckets = size_t(1) << kBits;
    // Below 4096 items clearing and summing 2048 counters in each pass would hardly pay. This also
    // keeps an empty list away from the dereferences below.
    if (items.size() < 2 * kBuckets) {
        std::sort(items.begin(), items.end());
        return;
    }
    const auto [low, high] = std::minmax_element(
        items.begin(), items.end(),
        [](const MomentItem& a, const MomentItem& b) { return a.first < b.first; });
    const std::int64_t base = low->first;
    // Subtracting as unsigned avoids signed overflow for moments far apart. Anything left above 33
    // bits would be ignored by the three passes and give a wrong order.
    if ((std::uint64_t(high->first) - std::uint64_t(base)) >> (kBits * kPasses)) {
        std::sort(items.begin(), items.end());
        return;
    }
    // Ties are kept in the order the numbers come in: in increasing order, first.
    if (!std::is_sorted(items.begin(), items.end(), [](const MomentItem& a, const MomentItem& b) {
            return a.second < b.second;
        }))
        std::sort(items.begin(), items.end(),
                  [](const MomentItem& a, const MomentItem& b) { return a.second < b.second; });
    // Least significant digits first, each pass stable.
    std::vector<MomentItem> other(items.size());
    // A moment 5000 seconds after the first has the digits 904, 2 and 0, as 5000 = 2 * 2048 + 904.
    for (int pass = 0; pass < kPasses; ++pass) {
        const int shift = pass * kBits;
        auto digit = [&](const MomentItem& item) {
            return size_t((std::uint64_t(item.first) - std::uint64_t(base)) >> shift) &
                   (kBuckets - 1);
        };
        std::array<size_t, kBuckets> starts{};
        for (const MomentItem& item : items)
            ++starts[digit(item)];
        size_t at = 0;
        // Turns the counts into each bucket's first position: 3, 0, 2 becomes 0, 3, 3.
        for (size_t& start : starts)
            at += std::exchange(start, at);
        for (const MomentItem& item : items)
            other[starts[digit(item)]++] = item;
        items.swap(other);
    }
}

} // namespace results
