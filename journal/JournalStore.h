#pragma once
// The attempts of the journal, assembled from their records in whatever order the records come:
// each attempt once, its answers by position, repeats of a record dropped, and what could not be
// read counted. It holds every text once (StringPool) and every answer in a few bytes, so that a
// lab's year of records fits in less memory than its files. It does not know where the lines
// come from.

#include "journal/RecordLine.h"
#include "journal/RecordTime.h"
#include "journal/StringPool.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace journal {

// The key of checked hex digits (RecordFields::attempt).
AttemptKey attemptKey(std::string_view hex);
QString attemptText(const AttemptKey& key);

struct StoredAnswer {
    std::uint16_t position = 0;
    std::uint16_t question = 0;
    std::uint8_t chosen = 0;
    std::uint8_t right = 0;
    bool correct = false;
    // The question's time in milliseconds, what the record keeps; a day at most.
    std::uint32_t milliseconds = 0;

    double seconds() const { return milliseconds / 1000.0; }
};

struct Attempt {
    AttemptKey key;
    bool hasStart = false;
    bool finished = false;
    // start
    RecordTime start;
    TextId host = 0, user = 0, learner = 0, group = 0, file = 0, title = 0, sha256 = 0;
    std::string keyDigits; // the right option by position; short enough to need no allocation
    TextId origin = 0;     // the file (or server) its start came from
    std::uint16_t count = 0;
    std::vector<std::uint16_t> order;
    // answers, by position
    std::vector<StoredAnswer> answers;
    // finish
    RecordTime finish;
    std::uint16_t finishCorrect = 0;
    std::uint8_t percent = 0, grade = 0;
    std::uint32_t clockSeconds = 0;
    // the moment of its newest record
    std::int64_t lastUtc = 0;
    std::uint32_t records = 0;

    int answeredRight() const;
    const StoredAnswer* answerAt(int position) const;
    // Keeps answer in its place by position, unless one is kept there already (the first of
    // each is kept): the place it took, or -1.
    int keepAnswer(const StoredAnswer& answer);
};

using Attempts = std::vector<Attempt>;

// A problem with one line or file, for the status line and the command line's report.
struct ReadWarning {
    QString origin;
    std::int64_t line = 0; // 0: the file as a whole
    QString what;
    // "pc01-ivanov.jsonl, строка 17: ..."
    QString text() const;
};

// The records of one chunk of lines, read on any thread, to be added to the store in order. An
// attempt's records come one after another from its machine, so the chunk's records are already
// gathered there into one partial attempt per stretch of records of the same attempt, each
// repeat within the stretch dropped as the store would drop it: the store, which works on one
// thread, then takes a stretch at once, and a new attempt (the common case) simply moves in.
struct ParsedBatch {
    struct Run {
        // The stretch's records as an attempt: its texts are numbers into texts; records is the
        // number of records kept, lastUtc the newest moment among them.
        Attempt attempt;
        // The moment of each kept answer, in the order of attempt.answers, from this place in
        // answerTimes on; a stretch that meets an attempt the store has already seen needs them
        // to weigh each answer on its own.
        std::uint32_t firstAnswerTime = 0;
    };
    QString origin;
    std::vector<Run> runs;
    std::vector<std::int64_t> answerTimes;
    // The batch's own texts, one after another in textBytes, each ending where textEnds says;
    // text 0 is the empty text. One buffer, so that a batch costs no allocation per text.
    std::string textBytes;
    std::vector<std::uint32_t> textEnds;
    std::vector<size_t> textHashes; // StringPool::hashOf() of each, made where the batch is
    size_t textCount() const { return textEnds.size(); }
    std::string_view text(size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : textEnds[i - 1];
        return std::string_view(textBytes).substr(begin, textEnds[i] - begin);
    }
    // Line numbers in warnings count from the chunk's start; firstLine 0 continues the origin's
    // previous chunk, which the store keeps count of.
    std::int64_t firstLine = 0;
    std::uint64_t lines = 0, torn = 0, newer = 0, invalid = 0;
    std::uint64_t repeats = 0; // dropped within a stretch
    std::vector<ReadWarning> warnings;
};

// Reads every line of a chunk. Safe on any thread.
ParsedBatch parseChunk(const QString& origin, std::int64_t firstLine, std::string_view text,
                       size_t capacity);

struct ReadCounts {
    std::uint64_t lines = 0;
    std::uint64_t records = 0; // kept
    std::uint64_t torn = 0;    // not a whole JSON object
    std::uint64_t invalid = 0; // JSON, but no record of ours
    std::uint64_t newer = 0;   // of a later version
    std::uint64_t repeats = 0;
    std::uint64_t otherFiles = 0;
    std::uint64_t skipped = 0; // lines or files that the source could not hand on
};

class JournalStore {
public:
    JournalStore();

    // Adds a batch's records. touched, when given, gets the numbers of the attempts that changed.
    void add(ParsedBatch&& batch, std::vector<std::uint32_t>* touched = nullptr);
    void noteSkipped(const QString& origin, std::int64_t line, const QString& why);
    void noteOtherFile(const QString& name);
    // Makes room for the attempts that about this many bytes of lines will bring.
    void expectBytes(std::uint64_t bytes);

    // Every attempt that any record named, those without a start too (attempts()[i].hasStart).
    const Attempts& attempts() const { return m_attempts; }
    const Attempt* find(const AttemptKey& key) const;
    // The moment each attempt started (start.utcSeconds), kNoStart while its start has not
    // come: the views sort and count a year's attempts without reading the attempts themselves.
    static constexpr std::int64_t kNoStart = INT64_MIN;
    const std::vector<std::int64_t>& startMoments() const { return m_startMoments; }
    // The classes and the tests (title and SHA-256) of the started attempts, each once, in the
    // order they first came.
    const std::vector<TextId>& startedGroups() const { return m_groups; }
    const std::vector<std::pair<TextId, TextId>>& startedTests() const { return m_tests; }
    const StringPool& strings() const { return m_strings; }
    const QString& text(TextId id) const { return m_strings.text(id); }

    const ReadCounts& counts() const { return m_counts; }
    // Records of attempts whose start never came.
    std::uint64_t unknownAttemptRecords() const { return m_unknownRecords; }
    std::uint64_t knownAttempts() const { return m_known; }
    // The first warnings (a folder of broken files could give millions), and how many in all.
    const std::vector<ReadWarning>& warnings() const { return m_warnings; }
    std::uint64_t warningCount() const { return m_warningCount; }
    // One line that says what was read and what was skipped, in Russian.
    QString summary() const;

    static constexpr size_t kKeptWarnings = 200;

private:
    // The number of the attempt with made's key; made itself, moved in, when there is none yet.
    std::uint32_t attemptIndex(Attempt&& made, bool& isNew);
    void makeRoomFor(size_t attempts);
    // A stretch of records of an attempt the store already knows, weighed record by record.
    std::uint32_t mergeRun(Attempt& attempt, ParsedBatch::Run& run, const ParsedBatch& batch,
                           const std::vector<TextId>& ids, TextId origin);
    void warn(ReadWarning&& warning);
    // What the lists above learn from an attempt whose start has come.
    void noteStarted(std::uint32_t number);

    StringPool m_strings;
    Attempts m_attempts;
    std::vector<std::int64_t> m_startMoments;
    std::vector<TextId> m_groups;
    std::vector<bool> m_isGroup; // by text
    std::vector<std::pair<TextId, TextId>> m_tests;
    std::vector<std::vector<TextId>> m_shasOfTitle; // by title: the SHA-256 texts seen with it
    // Open addressing, twice as many places as attempts, each with its attempt's number and a
    // part of its key's hash: the places of a lab's year fit in the processor's cache, so a
    // lookup costs no trip to memory unless the tag matches, and a new attempt (the most
    // common lookup while a journal is opened) none at all.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t attempt = UINT32_MAX; // UINT32_MAX: empty
    };
    std::vector<Slot> m_slots;
    ReadCounts m_counts;
    std::uint64_t m_known = 0;
    std::uint64_t m_unknownRecords = 0;
    std::vector<ReadWarning> m_warnings;
    std::uint64_t m_warningCount = 0;
    std::unordered_map<TextId, std::int64_t> m_linesRead; // by origin
};

} // namespace journal
