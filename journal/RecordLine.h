#pragma once
// Reading one line of the journal back into a record. A line is never trusted: it may be torn by
// a power cut, written by a later version of the program, or not a record at all, and each case
// is told apart so that the reader can count it. A record of a later version is never read as
// this version's, whatever fields it happens to share.

#include "journal/Record.h"
#include "journal/RecordTime.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace journal {

enum class LineVerdict {
    Accepted, // a record of this version, every field present and in range
    Torn,     // not a whole JSON object: cut short, bad UTF-8, garbage
    Newer,    // a JSON object with "v" above this version
    Invalid,  // a JSON object of this version that is no record: a field missing or out of range
};

enum class RecordKind { Start, Answer, Finish };

// An attempt's 32 hex digits as two numbers.
struct AttemptKey {
    std::uint64_t high = 0, low = 0;
    bool operator==(const AttemptKey&) const = default;
};
struct AttemptKeyHash {
    size_t operator()(const AttemptKey& key) const {
        return size_t(key.high ^ (key.low * 0x9E3779B97F4A7C15ull));
    }
};
// false when hex is not 32 hex digits.
bool parseAttemptKey(std::string_view hex, AttemptKey& key);

// The fields of one record as read from a line; the texts point into the line or the parser's
// own buffer, and stay valid while the line does, until the parser's next line.
struct RecordFields {
    RecordKind kind = RecordKind::Start;
    std::string_view attempt; // 32 hex digits, checked
    AttemptKey attemptKey;
    std::string_view timeText;
    RecordTime time;
    // start
    std::string_view host, user, learner, group, file, title, sha256, key;
    int count = 0;
    std::vector<int> order;
    // answer
    int position = 0, question = 0, chosen = 0, right = 0;
    bool correct = false;
    double seconds = 0;
    // finish
    int correctCount = 0, percent = 0, grade = 0;
    std::string_view clock;
    int clockSeconds = 0;
};

// The longest line read as a record; a longer one is no record of ours.
inline constexpr size_t kMaxRecordLine = 64 * 1024;
// What a buffer that holds lines for the parser needs beyond its last byte.
size_t parserPadding();

// A parser of lines, one line at a time; reuse one for many lines (it keeps its buffers).
class RecordLineParser {
public:
    RecordLineParser();
    ~RecordLineParser();
    RecordLineParser(const RecordLineParser&) = delete;
    RecordLineParser& operator=(const RecordLineParser&) = delete;

    // Reads line (without its line end). capacity is how many bytes from line.data() may be
    // read: at least line.size() + parserPadding(); the bytes beyond the line are never used.
    LineVerdict parse(std::string_view line, size_t capacity, RecordFields& fields);
    // The same for a line in a buffer without padding (it is copied first).
    LineVerdict parse(std::string_view line, RecordFields& fields);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The record that fields describe, with texts of its own.
Record toRecord(const RecordFields& fields);

// One line read into a record: the verdict, and the record when it is Record.
LineVerdict parseRecordLine(std::string_view line, Record& record);

} // namespace journal
