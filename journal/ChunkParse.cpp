// Reading a chunk of lines into a batch for the store, on any thread.

#include "journal/JournalStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace journal {
namespace {

// The batch's own texts: a chunk repeats few distinct ones, so they are added to the store's
// pool once per chunk, not once per record. Looked up in a table of open addressing that the
// parsing thread keeps from chunk to chunk, and kept in the batch's one buffer of bytes.
class BatchTexts {
public:
    // The hashes are made here, on the parsing thread, for the store's pool.
    explicit BatchTexts(ParsedBatch& batch)
        : m_batch(batch)
        , m_places(table()) {
        std::fill(m_places.begin(), m_places.end(), 0);
        m_batch.textEnds.push_back(0);
        m_batch.textHashes.push_back(StringPool::hashOf({}));
    }
    std::uint32_t intern(std::string_view text) {
        if (text.empty())
            return 0;
        const size_t hash = StringPool::hashOf(text);
        size_t mask = m_places.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint32_t id = m_places[at];
            if (id == 0)
                break;
            if (m_batch.textHashes[id] == hash && m_batch.text(id) == text)
                return id;
        }
        const auto id = std::uint32_t(m_batch.textEnds.size());
        m_batch.textBytes.append(text);
        m_batch.textEnds.push_back(std::uint32_t(m_batch.textBytes.size()));
        m_batch.textHashes.push_back(hash);
        // At most half the places taken, so that a lookup rarely looks at a second one.
        if (2 * (id + 1) > m_places.size()) {
            m_places.assign(2 * m_places.size(), 0);
            mask = m_places.size() - 1;
            for (std::uint32_t kept = 1; kept <= id; ++kept)
                place(kept, mask);
        } else {
            place(id, mask);
        }
        return id;
    }

private:
    static std::vector<std::uint32_t>& table() {
        thread_local std::vector<std::uint32_t> places(1024);
        return places;
    }
    void place(std::uint32_t id, size_t mask) {
        size_t at = m_batch.textHashes[id] & mask;
        while (m_places[at] != 0)
            at = (at + 1) & mask;
        m_places[at] = id;
    }
    ParsedBatch& m_batch;
    std::vector<std::uint32_t>& m_places;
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

ParsedBatch parseChunk(const QString& origin, std::int64_t firstLine, std::string_view text,
                       size_t capacity) {
    thread_local RecordLineParser parser;
    thread_local RecordFields fields;
    ParsedBatch batch;
    batch.origin = origin;
    batch.firstLine = firstLine;
    BatchTexts texts(batch);
    // An attempt of ten questions is a dozen lines of about 180 bytes.
    batch.runs.reserve(text.size() / 1500 + 1);
    batch.answerTimes.reserve(text.size() / 180 + 1);
    ParsedBatch::Run* run = nullptr;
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
        if (!run || !(run->attempt.key == fields.attemptKey)) {
            run = &batch.runs.emplace_back();
            run->attempt.key = fields.attemptKey;
            run->firstAnswerTime = std::uint32_t(batch.answerTimes.size());
        }
        Attempt& a = run->attempt;
        // The first of each record is kept, as the store keeps the first it is given.
        bool kept = false;
        switch (fields.kind) {
        case RecordKind::Start:
            if (a.hasStart)
                break;
            a.hasStart = true;
            a.start = fields.time;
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
            kept = true;
            break;
        case RecordKind::Answer: {
            const StoredAnswer answer{
                std::uint16_t(fields.position),
                std::uint16_t(fields.question),
                std::uint8_t(fields.chosen),
                std::uint8_t(fields.right),
                fields.correct,
                std::uint32_t(std::llround(std::min(fields.seconds, 86400.0) * 1000))};
            // Each kept answer's moment goes where the answer went.
            const int place = a.keepAnswer(answer);
            if (place < 0)
                break;
            batch.answerTimes.insert(batch.answerTimes.begin() + run->firstAnswerTime + place,
                                     fields.time.utcSeconds);
            kept = true;
            break;
        }
        case RecordKind::Finish:
            if (a.finished)
                break;
            a.finished = true;
            a.finish = fields.time;
            a.finishCorrect = std::uint16_t(fields.correctCount);
            a.percent = std::uint8_t(fields.percent);
            a.grade = std::uint8_t(fields.grade);
            a.clockSeconds = std::uint32_t(fields.clockSeconds);
            kept = true;
            break;
        }
        if (!kept) {
            ++batch.repeats;
            continue;
        }
        ++a.records;
        a.lastUtc = std::max(a.lastUtc, fields.time.utcSeconds);
    }
    return batch;
}

} // namespace journal
