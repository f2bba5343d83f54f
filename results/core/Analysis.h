#pragma once
// The analysis of one test over its finished attempts: the grades, and per question the share
// right, the options chosen, the mean time and how well the question tells the stronger
// learners from the weaker (the discrimination index), with the questions whose key looks wrong.

#include "results/core/AttemptFacts.h"

#include <array>
#include <optional>
#include <vector>

namespace results {

struct QuestionStats {
    int question = 0; // its number in the file, from 1
    int answers = 0;
    int right = 0;
    std::array<int, 5> chosen{}; // chosen[k]: how many chose option k (1..4); [0] any other
    double meanSeconds = 0;
    // The Pearson correlation, over the finished attempts that answered it, between the
    // question's score (0 or 1) and the score of the attempt's other questions; none where
    // either does not vary.
    std::optional<double> discrimination;
    // Among the better half of the attempts, a wrong option was chosen more often than the right.
    bool checkKey = false;
    int keyOption = 0; // the right option as the answers recorded it

    double shareRight() const { return answers ? double(right) / answers : 0; }
};

struct TestAnalysis {
    TestKey test;
    int attempts = 0;            // finished
    std::array<int, 6> grades{}; // grades[g] for g 2..5
    double meanPercent = 0;
    std::vector<QuestionStats> questions; // by question number
};

// The tests that the journal has attempts of, by title and then SHA-256.
std::vector<TestKey> testsOf(const journal::JournalStore& store);
// One test over its finished attempts.
// rows, when given, limits it to those attempts (numbers into store.attempts()).
TestAnalysis analyze(const journal::JournalStore& store, const TestKey& test,
                     const std::vector<std::uint32_t>* rows = nullptr);

} // namespace results
