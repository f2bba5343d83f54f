/*
 * Computes the statistics of one test from its finished attempts. analyze gathers the matching
 * attempts, ranks them to find the better half, adds up the answers under their questions, and
 * last turns those sums into figures, with pearson supplying the discrimination index. The ranking
 * must come before the answers are counted, since an answer is also tallied by whether its attempt
 * is in that half. testsOf lists the tests that can be asked about.
 */
#include "results/core/Analysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace results {

std::vector<TestKey> testsOf(const journal::JournalStore& store) {
    std::vector<TestKey> tests;
    for (const auto& [title, sha256] : store.startedTests())
        tests.push_back(TestKey{title, sha256});
    // Sorted by the texts themselves, not by their ids; two files sharing a title are told apart
    // by SHA-256, which keeps their order fixed.
    std::sort(tests.begin(), tests.end(), [&](const TestKey& x, const TestKey& y) {
        const int byTitle = QString::compare(store.text(x.title), store.text(y.title));
        if (byTitle != 0)
            return byTitle < 0;
        return store.strings().utf8(x.sha256) < store.strings().utf8(y.sha256);
    });
    return tests;
}

namespace {

// The sums are not divided by n, because that division cancels in the quotient. With x = 1, 0 and
// y = 6, 2 they are sxy 2, sxx 0.5 and syy 8, giving 2 / sqrt(4) = 1.
std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = x.size();
    if (n < 2)
        return std::nullopt;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // Scores are whole numbers: a variance this small is none at all.
    if (sxx < 1e-12 || syy < 1e-12)
        return std::nullopt;
    return sxy / std::sqrt(sxx * syy);
}

} // namespace

TestAnalysis analyze(const journal::JournalStore& store, const TestKey& test,
                     const std::vector<std::uint32_t>* rows) {
    TestAnalysis result;
    result.test = test;
    std::vector<const journal::Attempt*> finished;
    auto take = [&](const journal::Attempt& a) {
        if (a.hasStart && a.finished && testOf(a) == test)
            finished.push_back(&a);
    };
    if (rows)
        for (const std::uint32_t row : *rows)
            take(store.attempts()[row]);
    else
        for (const journal::Attempt& a : store.attempts())
            take(a);
    result.attempts = int(finished.size());
    double percentSum = 0;
    for (const journal::Attempt* a : finished) {
        if (a->grade >= 2 && a->grade <= 5)
            ++result.grades[a->grade];
        percentSum += a->percent;
    }
    if (!finished.empty())
        result.meanPercent = percentSum / double(finished.size());

    // The better half: the attempts by their score, the higher first; among equal scores the
    // earlier first, so that the split is the same on every reading.
    std::vector<const journal::Attempt*> ranked = finished;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const journal::Attempt* x, const journal::Attempt* y) {
                         const int sx = x->answeredRight(), sy = y->answeredRight();
                         if (sx != sy)
                             return sx > sy;
                         return x->start.utcSeconds < y->start.utcSeconds;
                     });
    // An odd count rounds up: of 5 attempts the first 3 are the better half, and a single attempt
    // is in it.
    std::set<const journal::Attempt*> better(ranked.begin(),
                                             ranked.begin() + (ranked.size() + 1) / 2);

    struct Work {
        QuestionStats stats;
        std::uint64_t milliseconds = 0;
        std::vector<double> x, rest;
        std::array<int, 10> betterChose{};
        std::map<int, int> keys;
    };
    std::map<int, Work> byQuestion;
    for (const journal::Attempt* a : finished) {
        const int score = a->answeredRight();
        for (const journal::StoredAnswer& answer : a->answers) {
            Work& w = byQuestion[answer.question];
            w.stats.question = answer.question;
            ++w.stats.answers;
            w.stats.right += answer.correct;
            ++w.stats.chosen[answer.chosen >= 1 && answer.chosen <= 4 ? answer.chosen : 0];
            w.milliseconds += answer.milliseconds;
            w.x.push_back(answer.correct ? 1 : 0);
            // The question's own point is taken out, otherwise it would correlate with itself: a
            // score of 7 with this answer right gives x = 1 and rest = 6.
            w.rest.push_back(score - (answer.correct ? 1 : 0));
            ++w.keys[answer.right];
            if (better.count(a))
                ++w.betterChose[answer.chosen <= 9 ? answer.chosen : 0];
        }
    }
    for (auto& [question, w] : byQuestion) {
        QuestionStats s = w.stats;
        s.meanSeconds = s.answers ? double(w.milliseconds) / 1000.0 / s.answers : 0;
        s.discrimination = pearson(w.x, w.rest);
        // The key is the option recorded most often; on a tie the lowest wins, as the map is in
        // ascending order and max_element returns the first maximum.
        s.keyOption = std::max_element(w.keys.begin(), w.keys.end(), [](auto& p, auto& q) {
                          return p.second < q.second;
                      })->first;
        const int rightChosen = s.keyOption <= 9 ? w.betterChose[s.keyOption] : 0;
        // Options start at 1, so place 0, where numbers above 9 were put, cannot raise the flag;
        // an equal count does not raise it either.
        for (int option = 1; option <= 9; ++option)
            if (option != s.keyOption && w.betterChose[option] > rightChosen)
                s.checkKey = true;
        result.questions.push_back(s);
    }
    return result;
}

} // namespace results
