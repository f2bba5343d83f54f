#include "journal/JournalStore.h"

#include "journal/LineSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace journal {
AttemptKey attemptKey(std::string_view hex) {
    AttemptKey key;
    parseAttemptKey(hex, key);
    return key;
}

QString attemptText(const AttemptKey& key) {
    return QStringLiteral("%1%2")
        .arg(key.high, 16, 16, QChar(u'0'))
        .arg(key.low, 16, 16, QChar(u'0'));
}

int Attempt::answeredRight() const {
    return int(std::count_if(answers.begin(), answers.end(),
                             [](const StoredAnswer& a) { return a.correct; }));
}

namespace {

auto firstAtOrAfter(const std::vector<StoredAnswer>& answers, int position) {
    return std::lower_bound(answers.begin(), answers.end(), position,
                            [](const StoredAnswer& a, int p) { return a.position < p; });
}

} // namespace

const StoredAnswer* Attempt::answerAt(int position) const {
    const auto it = firstAtOrAfter(answers, position);
    return it != answers.end() && it->position == position ? &*it : nullptr;
}

int Attempt::keepAnswer(const StoredAnswer& answer) {
    // The answers come in order of position, but after a lost or repeated record.
    if (answers.empty() || answers.back().position < answer.position) {
        answers.push_back(answer);
        return int(answers.size()) - 1;
    }
    const auto it = firstAtOrAfter(answers, answer.position);
    if (it != answers.end() && it->position == answer.position)
        return -1;
    const auto kept = answers.insert(it, answer); // may move the answers: begin() after it
    return int(kept - answers.begin());
}

QString ReadWarning::text() const {
    if (line > 0)
        return QStringLiteral("%1, строка %2: %3").arg(origin).arg(line).arg(what);
    return QStringLiteral("%1: %2").arg(origin, what);
}

JournalStore::JournalStore() = default;

namespace {

constexpr std::uint32_t kNoAttempt = UINT32_MAX;

size_t hashOf(const AttemptKey& key) {
    return AttemptKeyHash{}(key);
}
size_t slotOf(size_t hash, size_t mask) {
    return hash & mask;
}
// The hash's high half, which the place (its low bits) does not tell.
std::uint32_t tagOf(size_t hash) {
    return std::uint32_t(std::uint64_t(hash) >> 32);
}

} // namespace

void JournalStore::makeRoomFor(size_t attempts) {
    // At most half the places taken, so that a lookup rarely probes a second one.
    size_t places = std::max<size_t>(1024, m_slots.size());
    while (places < 2 * (attempts + 1))
        places *= 2;
    if (places == m_slots.size())
        return;
    {
        std::vector<Slot> table(places);
        const size_t mask = table.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.attempt == kNoAttempt)
                continue;
            size_t s = slotOf(hashOf(m_attempts[slot.attempt].key), mask);
            while (table[s].attempt != kNoAttempt)
                s = (s + 1) & mask;
            table[s] = slot;
        }
        m_slots = std::move(table);
    }
    // Grown as the places are, so that the attempts move seldom.
    m_attempts.reserve(places / 2);
    m_startMoments.reserve(places / 2);
}

std::uint32_t JournalStore::attemptIndex(Attempt&& made, bool& isNew) {
    const AttemptKey key = made.key;
    if (m_slots.size() < 2 * (m_attempts.size() + 1))
        makeRoomFor(m_attempts.size() + 1);
    const size_t mask = m_slots.size() - 1;
    const size_t hash = hashOf(key);
    const std::uint32_t tag = tagOf(hash);
    for (size_t s = slotOf(hash, mask);; s = (s + 1) & mask) {
        Slot& slot = m_slots[s];
        if (slot.attempt == kNoAttempt) {
            slot = Slot{tag, std::uint32_t(m_attempts.size())};
            m_startMoments.push_back(made.hasStart ? made.start.utcSeconds : kNoStart);
            m_attempts.push_back(std::move(made));
            isNew = true;
            return slot.attempt;
        }
        if (slot.tag == tag && m_attempts[slot.attempt].key == key) {
            isNew = false;
            return slot.attempt;
        }
    }
}

void JournalStore::add(ParsedBatch&& batch, std::vector<std::uint32_t>* touched) {
    m_counts.lines += batch.lines;
    m_counts.torn += batch.torn;
    m_counts.newer += batch.newer;
    m_counts.invalid += batch.invalid;
    m_counts.repeats += batch.repeats;
    const TextId origin = m_strings.intern(batch.origin.toStdString());
    std::int64_t& linesRead = m_linesRead[origin];
    if (batch.firstLine > 0)
        linesRead = batch.firstLine - 1;
    for (auto& warning : batch.warnings) {
        warning.line += linesRead;
        warn(std::move(warning));
    }
    linesRead += std::int64_t(batch.lines);
    const std::uint64_t lost = batch.torn + batch.invalid;
    if (lost > batch.warnings.size())
        m_warningCount += lost - batch.warnings.size();

    std::vector<TextId> ids(batch.textCount());
    for (size_t i = 1; i < batch.textCount(); ++i)
        ids[i] = m_strings.intern(batch.text(i), batch.textHashes[i]);

    // The lookup table is megabytes that the cache does not keep while the chunks stream
    // through it, and prefetching a few stretches ahead left the lookups waiting on memory all
    // the same: so the places of all the chunk's stretches are read first, in a loop of loads
    // that do not wait on each other, and the lookups below then find them in the cache.
    makeRoomFor(m_attempts.size() + batch.runs.size());
    {
        const size_t mask = m_slots.size() - 1;
        std::uint32_t touchedPlaces = 0;
        for (const ParsedBatch::Run& run : batch.runs)
            touchedPlaces += m_slots[slotOf(hashOf(run.attempt.key), mask)].attempt;
        asm volatile("" : : "r"(touchedPlaces));
    }
    for (size_t r = 0; r < batch.runs.size(); ++r) {
        ParsedBatch::Run& run = batch.runs[r];
        // A new attempt, the common case, is the stretch itself, moved in; one the store knows
        // takes the stretch's records one by one. The stretch is left as it was then.
        bool isNew = false;
        const std::uint32_t number = attemptIndex(std::move(run.attempt), isNew);
        Attempt& attempt = m_attempts[number];
        std::uint32_t kept = 0;
        if (isNew) {
            kept = attempt.records;
            for (TextId* id : {&attempt.host, &attempt.user, &attempt.learner, &attempt.group,
                               &attempt.file, &attempt.title, &attempt.sha256})
                *id = ids[*id];
            if (attempt.hasStart) {
                attempt.origin = origin;
                ++m_known;
                noteStarted(number);
            } else {
                m_unknownRecords += kept;
            }
        } else {
            // The records of attempts whose start has not come, kept count of as they change.
            const bool startedBefore = attempt.hasStart;
            const std::uint64_t unknownBefore = startedBefore ? 0 : attempt.records;
            kept = mergeRun(attempt, run, batch, ids, origin);
            if (!startedBefore && attempt.hasStart)
                noteStarted(number);
            m_unknownRecords += (attempt.hasStart ? 0 : attempt.records) - unknownBefore;
        }
        m_counts.records += kept;
        if (kept && touched && (touched->empty() || touched->back() != number))
            touched->push_back(number);
    }
}

std::uint32_t JournalStore::mergeRun(Attempt& attempt, ParsedBatch::Run& run,
                                     const ParsedBatch& batch, const std::vector<TextId>& ids,
                                     TextId origin) {
    Attempt& r = run.attempt;
    std::uint32_t kept = 0;
    auto keep = [&](std::int64_t utcSeconds) {
        ++kept;
        attempt.lastUtc = std::max(attempt.lastUtc, utcSeconds);
    };
    // What the store has already kept wins over the stretch, as the first of each record does.
    if (r.hasStart && !attempt.hasStart) {
        attempt.hasStart = true;
        attempt.start = r.start;
        attempt.host = ids[r.host];
        attempt.user = ids[r.user];
        attempt.learner = ids[r.learner];
        attempt.group = ids[r.group];
        attempt.file = ids[r.file];
        attempt.title = ids[r.title];
        attempt.sha256 = ids[r.sha256];
        attempt.keyDigits = std::move(r.keyDigits);
        attempt.origin = origin;
        attempt.count = r.count;
        attempt.order = std::move(r.order);
        attempt.answers.reserve(r.count);
        ++m_known;
        keep(r.start.utcSeconds);
    }
    for (size_t i = 0; i < r.answers.size(); ++i) {
        if (attempt.keepAnswer(r.answers[i]) >= 0)
            keep(batch.answerTimes[run.firstAnswerTime + i]);
    }
    if (r.finished && !attempt.finished) {
        attempt.finished = true;
        attempt.finish = r.finish;
        attempt.finishCorrect = r.finishCorrect;
        attempt.percent = r.percent;
        attempt.grade = r.grade;
        attempt.clockSeconds = r.clockSeconds;
        keep(r.finish.utcSeconds);
    }
    attempt.records += kept;
    m_counts.repeats += r.records - kept;
    return kept;
}

void JournalStore::noteStarted(std::uint32_t number) {
    const Attempt& a = m_attempts[number];
    m_startMoments[number] = a.start.utcSeconds;
    if (a.group >= m_isGroup.size())
        m_isGroup.resize(m_strings.size());
    if (!m_isGroup[a.group]) {
        m_isGroup[a.group] = true;
        m_groups.push_back(a.group);
    }
    if (a.title >= m_shasOfTitle.size())
        m_shasOfTitle.resize(m_strings.size());
    std::vector<TextId>& shas = m_shasOfTitle[a.title];
    if (std::find(shas.begin(), shas.end(), a.sha256) == shas.end()) {
        shas.push_back(a.sha256);
        m_tests.emplace_back(a.title, a.sha256);
    }
}

void JournalStore::warn(ReadWarning&& warning) {
    ++m_warningCount;
    if (m_warnings.size() < kKeptWarnings)
        m_warnings.push_back(std::move(warning));
}

void JournalStore::noteSkipped(const QString& origin, std::int64_t line, const QString& why) {
    ++m_counts.skipped;
    if (line == kNextLine)
        line = ++m_linesRead[m_strings.intern(origin.toStdString())];
    warn(ReadWarning{origin, line, why});
}

void JournalStore::expectBytes(std::uint64_t bytes) {
    // An attempt of ten questions takes about 2,300 bytes; a shorter test's attempts only make
    // the store grow once or twice more. A file of something else, however big, only makes it
    // ready for a million attempts: what it holds is found as it is read.
    makeRoomFor(m_attempts.size() + size_t(std::min<std::uint64_t>(bytes / 2000, 1u << 20)));
}

void JournalStore::noteOtherFile(const QString& name) {
    ++m_counts.otherFiles;
    Q_UNUSED(name);
}

const Attempt* JournalStore::find(const AttemptKey& key) const {
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    const size_t hash = hashOf(key);
    const std::uint32_t tag = tagOf(hash);
    for (size_t s = slotOf(hash, mask);; s = (s + 1) & mask) {
        const Slot& slot = m_slots[s];
        if (slot.attempt == kNoAttempt)
            return nullptr;
        if (slot.tag == tag && m_attempts[slot.attempt].key == key)
            return &m_attempts[slot.attempt];
    }
}

QString JournalStore::summary() const {
    QStringList skipped;
    auto part = [&](std::uint64_t n, const char* what) {
        if (n)
            skipped << QStringLiteral("%1: %2").arg(QString::fromUtf8(what)).arg(n);
    };
    part(m_counts.torn + m_counts.invalid + m_counts.skipped, "испорченных строк");
    part(m_counts.newer, "записей новой версии");
    part(m_counts.repeats, "повторов");
    part(unknownAttemptRecords(), "записей неизвестных попыток");
    part(m_counts.otherFiles, "других файлов");
    QString text = QStringLiteral("Попыток: %1, записей: %2.").arg(m_known).arg(m_counts.records);
    if (!skipped.isEmpty())
        text += QStringLiteral(" Пропущено — ") + skipped.join(QStringLiteral("; ")) + u'.';
    return text;
}

} // namespace journal
