#pragma once
// The learners of the journal: a typed name with its class, or the login when no name was
// asked. One learner's attempts over time are what the «Ученик» view shows.

#include "journal/JournalStore.h"

#include <QString>

#include <vector>

namespace results {

struct LearnerKey {
    journal::TextId learner = 0; // 0: no name was asked; the login tells the learner
    journal::TextId group = 0;
    journal::TextId user = 0; // only when learner is 0
    bool operator==(const LearnerKey&) const = default;
    auto operator<=>(const LearnerKey&) const = default;
};

LearnerKey learnerOf(const journal::Attempt& attempt);
// "Иванов Пётр, 7Б", or the login.
QString learnerLabel(const journal::JournalStore& store, const LearnerKey& key);
// Every learner with an attempt, by label.
std::vector<LearnerKey> learnersOf(const journal::JournalStore& store);

// A learner's finished attempts by their start: the points of the line of percent.
struct PercentPoint {
    std::int64_t utcSeconds = 0;
    int percent = 0;
    std::uint32_t attempt = 0;
};
std::vector<PercentPoint> percentOverTime(const journal::JournalStore& store,
                                          const LearnerKey& key);

} // namespace results
