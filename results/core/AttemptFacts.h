#pragma once
// What the teacher's views say about one attempt, from its stored records: its state, the
// learner's name, its test, its figures. One place, so that the tables, the exports and the
// summary never disagree.

#include "journal/JournalStore.h"

#include <QString>

#include <cstdint>

namespace results {

// An attempt is abandoned when no record came for this long and it has no finish.
inline constexpr std::int64_t kAbandonedAfterSeconds = 30 * 60;

enum class AttemptState { Finished, Running, Abandoned };

AttemptState stateOf(const journal::Attempt& attempt, std::int64_t nowUtc);
// "завершён", "идёт", "прерван"
QString stateText(AttemptState state);

// A test as the journal knows it: its title and the SHA-256 of its file. Two files with the
// same title are two tests; the same file under two titles, too.
struct TestKey {
    journal::TextId title = 0, sha256 = 0;
    bool operator==(const TestKey&) const = default;
    auto operator<=>(const TestKey&) const = default;
};
inline TestKey testOf(const journal::Attempt& a) {
    return {a.title, a.sha256};
}

// The learner as typed, or the login when no name was asked.
QString learnerName(const journal::JournalStore& store, const journal::Attempt& attempt);

// Right answers: the finish's count, or the answers so far.
int rightCount(const journal::Attempt& attempt);
// "HH:MM:SS" of a number of seconds.
QString clockText(std::int64_t seconds);

} // namespace results
