#include "journal/JournalStore.h"

#include "journal/LineSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace journal {
namespace {

// The batch's own texts: a chunk repeats few distinct ones, so they are added to the store's
// pool once per chunk, not once per record.
class BatchTexts {
public:
    explicit BatchTexts(std::vector<std::string>& texts)
        : m_texts(texts) {
        m_texts.emplace_back();
    }
    std::uint32_t intern(std::string_view text) {
        if (text.empty())
            return 0;
        if (const auto it = m_ids.find(text); it != m_ids.end())
            return it->second;
        const auto id = std::uint32_t(m_texts.size());
        m_texts.emplace_back(text);
        m_ids.emplace(m_texts.back(), id);
        return id;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string>& m_texts;
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> m_ids;
};

QString verdictText(LineVerdict verdict) {
    switch (verdict) {
    case LineVerdict::Torn:
        return QStringLiteral("строка оборвана или испорчена, пропущена");
    case LineVerdict::Newer:
        return QStringLiteral("запись новой версии, пропущена");
    case LineVerdict::Invalid:
        return QStringLiteral("не запись журнала, пропущена");
    case LineVerdict::Accepted:
        break;
    }
    return {};
}

constexpr size_t kBatchWarnings = 64;

} // namespace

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

const StoredAnswer* Attempt::answerAt(int position) const {
    const auto it = std::lower_bound(answers.begin(), answers.end(), position,
                                     [](const StoredAnswer& a, int p) { return a.position < p; });
    return it != answers.end() && it->position == position ? &*it : nullptr;
}

QString ReadWarning::text() const {
    if (line > 0)
        return QStringLiteral("%1, строка %2: %3").arg(origin).arg(line).arg(what);
    return QStringLiteral("%1: %2").arg(origin, what);
}

ParsedBatch parseChunk(const QString& origin, std::int64_t firstLine, std::string_view text,
                       size_t capacity) {
    thread_local RecordLineParser parser;
    thread_local RecordFields fields;
    ParsedBatch batch;
    batch.origin = origin;
    batch.firstLine = firstLine;
    BatchTexts texts(batch.texts);
    batch.items.reserve(text.size() / 160 + 1);
    const char* const base = text.data();
    size_t at = 0;
    std::int64_t lineNumber = 1;
    while (at < text.size()) {
        const char* end = static_cast<const char*>(std::memchr(base + at, '\n', text.size() - at));
        const size_t length = end ? size_t(end - (base + at)) : text.size() - at;
        const std::string_view line(base + at, length);
        const size_t room = capacity - at;
        at += length + 1;
        ++batch.lines;
        const std::int64_t number = lineNumber++;
        // An empty line (or one of spaces) is what a writer leaves after a torn one: no loss.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        const LineVerdict verdict = parser.parse(line, room, fields);
        if (verdict != LineVerdict::Accepted) {
            (verdict == LineVerdict::Torn    ? batch.torn
             : verdict == LineVerdict::Newer ? batch.newer
                                             : batch.invalid) += 1;
            // A newer record is expected in a mixed lab and is only counted.
            if (verdict != LineVerdict::Newer && batch.warnings.size() < kBatchWarnings)
                batch.warnings.push_back(ReadWarning{origin, number, verdictText(verdict)});
            continue;
        }
        ParsedBatch::Item item;
        item.kind = fields.kind;
        item.key = fields.attemptKey;
        item.time = fields.time;
        switch (fields.kind) {
        case RecordKind::Start: {
            item.start = std::uint32_t(batch.starts.size());
            Attempt& a = batch.starts.emplace_back();
            a.host = texts.intern(fields.host);
            a.user = texts.intern(fields.user);
            a.learner = texts.intern(fields.learner);
            a.group = texts.intern(fields.group);
            a.file = texts.intern(fields.file);
            a.title = texts.intern(fields.title);
            a.sha256 = texts.intern(fields.sha256);
            a.count = std::uint16_t(fields.count);
            a.keyDigits.assign(fields.key);
            a.order.assign(fields.order.begin(), fields.order.end());
            a.answers.reserve(a.count);
            break;
        }
        case RecordKind::Answer:
            item.answer =
                StoredAnswer{std::uint16_t(fields.position),
                             std::uint16_t(fields.question),
                             std::uint8_t(fields.chosen),
                             std::uint8_t(fields.right),
                             fields.correct,
                             std::uint32_t(std::llround(std::min(fields.seconds, 86400.0) * 1000))};
            break;
        case RecordKind::Finish:
            item.finishCorrect = std::uint16_t(fields.correctCount);
            item.percent = std::uint8_t(fields.percent);
            item.grade = std::uint8_t(fields.grade);
            item.clockSeconds = std::uint32_t(fields.clockSeconds);
            break;
        }
        batch.items.push_back(item);
    }
    return batch;
}

JournalStore::JournalStore() = default;

namespace {

constexpr std::uint32_t kNoAttempt = UINT32_MAX;

size_t slotOf(const AttemptKey& key, size_t mask) {
    return AttemptKeyHash{}(key)&mask;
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
            size_t s = slotOf(slot.key, mask);
            while (table[s].attempt != kNoAttempt)
                s = (s + 1) & mask;
            table[s] = slot;
        }
        m_slots = std::move(table);
    }
}

std::uint32_t JournalStore::attemptIndex(const AttemptKey& key) {
    if (m_slots.size() < 2 * (m_attempts.size() + 1))
        makeRoomFor(m_attempts.size() + 1);
    const size_t mask = m_slots.size() - 1;
    for (size_t s = slotOf(key, mask);; s = (s + 1) & mask) {
        Slot& slot = m_slots[s];
        if (slot.attempt == kNoAttempt) {
            slot = Slot{key, std::uint32_t(m_attempts.size())};
            m_attempts.emplace_back();
            m_attempts.back().key = key;
            return slot.attempt;
        }
        if (slot.key == key)
            return slot.attempt;
    }
}

void JournalStore::add(ParsedBatch&& batch, std::vector<std::uint32_t>* touched) {
    m_counts.lines += batch.lines;
    m_counts.torn += batch.torn;
    m_counts.newer += batch.newer;
    m_counts.invalid += batch.invalid;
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

    std::vector<TextId> ids(batch.texts.size());
    for (size_t i = 1; i < batch.texts.size(); ++i)
        ids[i] = m_strings.intern(batch.texts[i]);

    // An attempt's records come one after another from its machine: look it up once per run.
    // The lookup table is a few megabytes that the cache does not hold, so the places of the
    // runs ahead are asked for early, the table first made big enough for every run.
    std::vector<AttemptKey> runs;
    for (const ParsedBatch::Item& item : batch.items)
        if (runs.empty() || !(item.key == runs.back()))
            runs.push_back(item.key);
    makeRoomFor(m_attempts.size() + runs.size());
    constexpr size_t kAhead = 16;
    auto fetchAhead = [&](size_t run) {
        if (run < runs.size())
            __builtin_prefetch(&m_slots[slotOf(runs[run], m_slots.size() - 1)]);
    };
    for (size_t r = 0; r < kAhead; ++r)
        fetchAhead(r);
    size_t run = 0;
    AttemptKey lastKey;
    std::uint32_t last = UINT32_MAX;
    for (const ParsedBatch::Item& item : batch.items) {
        if (last == UINT32_MAX || !(item.key == lastKey)) {
            fetchAhead(run++ + kAhead);
            last = attemptIndex(item.key);
            lastKey = item.key;
        }
        Attempt& attempt = m_attempts[last];
        bool kept = false;
        switch (item.kind) {
        case RecordKind::Start: {
            if (attempt.hasStart)
                break;
            Attempt& s = batch.starts[item.start];
            attempt.hasStart = true;
            attempt.start = item.time;
            attempt.host = ids[s.host];
            attempt.user = ids[s.user];
            attempt.learner = ids[s.learner];
            attempt.group = ids[s.group];
            attempt.file = ids[s.file];
            attempt.title = ids[s.title];
            attempt.sha256 = ids[s.sha256];
            attempt.keyDigits = std::move(s.keyDigits);
            attempt.origin = origin;
            attempt.count = s.count;
            if (attempt.answers.empty())
                attempt.answers = std::move(s.answers);
            else
                attempt.answers.reserve(s.count);
            attempt.order = std::move(s.order);
            ++m_known;
            kept = true;
            break;
        }
        case RecordKind::Answer: {
            auto& answers = attempt.answers;
            if (answers.empty() || answers.back().position < item.answer.position) {
                answers.push_back(item.answer);
                kept = true;
                break;
            }
            const auto it =
                std::lower_bound(answers.begin(), answers.end(), item.answer.position,
                                 [](const StoredAnswer& a, int p) { return a.position < p; });
            if (it != answers.end() && it->position == item.answer.position)
                break;
            answers.insert(it, item.answer);
            kept = true;
            break;
        }
        case RecordKind::Finish:
            if (attempt.finished)
                break;
            attempt.finished = true;
            attempt.finish = item.time;
            attempt.finishCorrect = item.finishCorrect;
            attempt.percent = item.percent;
            attempt.grade = item.grade;
            attempt.clockSeconds = item.clockSeconds;
            kept = true;
            break;
        }
        if (!kept) {
            ++m_counts.repeats;
            continue;
        }
        ++m_counts.records;
        ++attempt.records;
        attempt.lastUtc = std::max(attempt.lastUtc, item.time.utcSeconds);
        if (touched && (touched->empty() || touched->back() != last))
            touched->push_back(last);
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

void JournalStore::noteOtherFile(const QString& name) {
    ++m_counts.otherFiles;
    Q_UNUSED(name);
}

const Attempt* JournalStore::find(const AttemptKey& key) const {
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t s = slotOf(key, mask);; s = (s + 1) & mask) {
        const Slot& slot = m_slots[s];
        if (slot.attempt == kNoAttempt)
            return nullptr;
        if (slot.key == key)
            return &m_attempts[slot.attempt];
    }
}

std::uint64_t JournalStore::unknownAttemptRecords() const {
    std::uint64_t records = 0;
    for (const Attempt& attempt : m_attempts)
        if (!attempt.hasStart)
            records += attempt.records;
    return records;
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
