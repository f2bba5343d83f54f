/*
 * Tells learners apart and gathers their attempts. learnerOf holds the one rule of identity:
 * learnersOf collects the distinct keys it gives for started attempts, and percentOverTime picks
 * out the finished attempts that give the same key.
 */
#include "results/core/Learners.h"

#include <algorithm>
#include <set>

namespace results {

// With a typed name the login stays 0, so the same name and class under two logins is one learner.
// Filling in the login there would split that learner in two.
LearnerKey learnerOf(const journal::Attempt& a) {
    if (a.learner != 0)
        return {a.learner, a.group, 0};
    return {0, a.group, a.user};
}

QString learnerLabel(const journal::JournalStore& store, const LearnerKey& key) {
    const QString name = store.text(key.learner ? key.learner : key.user);
    const QString& group = store.text(key.group);
    return group.isEmpty() ? name : name + QStringLiteral(", ") + group;
}

std::vector<LearnerKey> learnersOf(const journal::JournalStore& store) {
    std::set<LearnerKey> keys;
    for (const journal::Attempt& a : store.attempts())
        if (a.hasStart)
            keys.insert(learnerOf(a));
    std::vector<std::pair<QString, LearnerKey>> labelled;
    for (const LearnerKey& key : keys)
        labelled.emplace_back(learnerLabel(store, key), key);
    // Labels that differ at most in case are ordered by their keys, so the list comes out the same
    // each time.
    std::sort(labelled.begin(), labelled.end(), [](const auto& x, const auto& y) {
        const int c = QString::compare(x.first, y.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : x.second < y.second;
    });
    std::vector<LearnerKey> result;
    for (const auto& [label, key] : labelled)
        result.push_back(key);
    return result;
}

std::vector<PercentPoint> percentOverTime(const journal::JournalStore& store,
                                          const LearnerKey& key) {
    std::vector<PercentPoint> points;
    const auto& attempts = store.attempts();
    for (std::uint32_t i = 0; i < attempts.size(); ++i) {
        const journal::Attempt& a = attempts[i];
        if (a.hasStart && a.finished && learnerOf(a) == key)
            points.push_back({a.start.utcSeconds, a.percent, i});
    }
    // Attempts started in the same second keep the store's order.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& x, const auto& y) { return x.utcSeconds < y.utcSeconds; });
    return points;
}

} // namespace results
