/*
 * Derives the state, name, score and clock text of an attempt from its stored fields. The
 * functions keep no state; stateOf takes the present time from its caller, because running and
 * abandoned differ only by the age of the last record.
 */
#include "results/core/AttemptFacts.h"

namespace results {

AttemptState stateOf(const journal::Attempt& attempt, std::int64_t nowUtc) {
    if (attempt.finished)
        return AttemptState::Finished;
    // At exactly 1800 seconds of silence the attempt already counts as abandoned; at 1799 it still
    // runs.
    return nowUtc - attempt.lastUtc >= kAbandonedAfterSeconds ? AttemptState::Abandoned
                                                              : AttemptState::Running;
}

QString stateText(AttemptState state) {
    switch (state) {
    case AttemptState::Finished:
        return QStringLiteral("завершён");
    case AttemptState::Running:
        return QStringLiteral("идёт");
    case AttemptState::Abandoned:
        break;
    }
    return QStringLiteral("прерван");
}

QString learnerName(const journal::JournalStore& store, const journal::Attempt& attempt) {
    const QString& name = store.text(attempt.learner);
    return name.isEmpty() ? store.text(attempt.user) : name;
}

int rightCount(const journal::Attempt& attempt) {
    return attempt.finished ? attempt.finishCorrect : attempt.answeredRight();
}

// 3725 seconds give 01:02:05. Hours are not cut at 24 and may grow past two digits.
QString clockText(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace results
