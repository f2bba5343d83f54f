#include "journal/RecordLine.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <string>

namespace journal {
namespace {

using simdjson::ondemand::value;

// Bounds that no record of ours exceeds; beyond them a field is a stranger's.
constexpr int kMaxCount = 1000;
constexpr size_t kMaxText = 4096;

bool isHex(std::string_view text, size_t length) {
    if (text.size() != length)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Which fields a record has set, one bit each.
enum Field : unsigned {
    fAttempt = 1u << 0,
    fTime = 1u << 1,
    fHost = 1u << 2,
    fUser = 1u << 3,
    fLearner = 1u << 4,
    fClass = 1u << 5,
    fFile = 1u << 6,
    fTitle = 1u << 7,
    fSha = 1u << 8,
    fCount = 1u << 9,
    fOrder = 1u << 10,
    fKey = 1u << 11,
    fPosition = 1u << 12,
    fQuestion = 1u << 13,
    fChosen = 1u << 14,
    fRight = 1u << 15,
    fCorrect = 1u << 16,
    fSeconds = 1u << 17,
    fPercent = 1u << 18,
    fGrade = 1u << 19,
    fClock = 1u << 20,
};

constexpr unsigned kStartFields = fAttempt | fTime | fHost | fUser | fLearner | fClass | fFile |
                                  fTitle | fSha | fCount | fOrder | fKey;
constexpr unsigned kAnswerFields =
    fAttempt | fTime | fPosition | fQuestion | fChosen | fRight | fCorrect | fSeconds;
constexpr unsigned kFinishFields = fAttempt | fTime | fCorrect | fPercent | fGrade | fClock;

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A string value. In a line without a backslash, which is every line the program writes, no
// string has an escape, and its text is taken from the line as it stands (simdjson has checked
// its UTF-8 with the whole line); any other is unescaped by simdjson.
bool readText(value v, bool lineHasEscapes, std::string_view& out) {
    if (!lineHasEscapes) {
        // The string with its quotes, and the spaces up to the next token; then the string is
        // taken as simdjson takes one, which checks and moves past it as unescaping it would.
        std::string_view token = v.raw_json_token();
        simdjson::ondemand::raw_json_string raw;
        if (v.get_raw_json_string().get(raw) != simdjson::SUCCESS)
            return false;
        while (!token.empty() && isJsonSpace(token.back()))
            token.remove_suffix(1);
        if (token.size() < 2 || token.front() != '"' || token.back() != '"')
            return false;
        out = token.substr(1, token.size() - 2);
        return out.size() <= kMaxText;
    }
    if (v.get_string().get(out) != simdjson::SUCCESS)
        return false;
    return out.size() <= kMaxText;
}

bool readInt(value v, std::int64_t& out) {
    return v.get_int64().get(out) == simdjson::SUCCESS;
}

bool inRange(std::int64_t v, std::int64_t low, std::int64_t high) {
    return v >= low && v <= high;
}

bool parseClock(std::string_view text, int& seconds) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const char a = text[i * 3], b = text[i * 3 + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9')
            return false;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[1] > 59 || parts[2] > 59)
        return false;
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

// The value of each byte as a hex digit; 16 for a byte that is none.
struct HexDigits {
    std::uint8_t value[256];
    constexpr HexDigits()
        : value{} {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9'   ? std::uint8_t(c - '0')
                       : c >= 'a' && c <= 'f' ? std::uint8_t(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? std::uint8_t(c - 'A' + 10)
                                              : 16;
    }
};
constexpr HexDigits kHex;

// Sixteen hex digits, in two independent halves so that the processor works on both at once.
bool hexValue(std::string_view hex, std::uint64_t& value) {
    std::uint64_t high = 0, low = 0;
    unsigned bad = 0;
    for (size_t i = 0; i < 8; ++i) {
        const std::uint8_t a = kHex.value[static_cast<unsigned char>(hex[i])];
        const std::uint8_t b = kHex.value[static_cast<unsigned char>(hex[8 + i])];
        bad |= (a | b) & 16;
        high = high << 4 | (a & 15);
        low = low << 4 | (b & 15);
    }
    value = high << 32 | low;
    return bad == 0;
}

// The field a key names, told apart by its first letter before it is compared.
enum class Name {
    Other,
    N_v,
    N_type,
    N_attempt,
    N_time,
    N_host,
    N_user,
    N_learner,
    N_class,
    N_file,
    N_title,
    N_sha256,
    N_key,
    N_clock,
    N_count,
    N_position,
    N_question,
    N_chosen,
    N_right,
    N_percent,
    N_grade,
    N_correct,
    N_seconds,
    N_order
};

template <size_t N> bool rawKeyIs(const char* key, const char (&name)[N]) {
    return std::memcmp(key, name, N - 1) == 0 && key[N - 1] == '"';
}

// The field that a key names when the key, as it stands in the line, is one of ours without an
// escape: its bytes are then the name and the closing quote. Other for any other key, which is
// then unescaped and named by nameOf(). The bytes compared are within the line's padding. It
// is inlined into the loop over a line's keys, where a call would cost more than the compares.
[[gnu::always_inline]] inline Name rawNameOf(const char* key) {
    switch (key[0]) {
    case 'v':
        return rawKeyIs(key, "v") ? Name::N_v : Name::Other;
    case 't':
        return rawKeyIs(key, "type")    ? Name::N_type
               : rawKeyIs(key, "time")  ? Name::N_time
               : rawKeyIs(key, "title") ? Name::N_title
                                        : Name::Other;
    case 'a':
        return rawKeyIs(key, "attempt") ? Name::N_attempt : Name::Other;
    case 'h':
        return rawKeyIs(key, "host") ? Name::N_host : Name::Other;
    case 'u':
        return rawKeyIs(key, "user") ? Name::N_user : Name::Other;
    case 'l':
        return rawKeyIs(key, "learner") ? Name::N_learner : Name::Other;
    case 'c':
        return rawKeyIs(key, "chosen")    ? Name::N_chosen
               : rawKeyIs(key, "correct") ? Name::N_correct
               : rawKeyIs(key, "class")   ? Name::N_class
               : rawKeyIs(key, "clock")   ? Name::N_clock
               : rawKeyIs(key, "count")   ? Name::N_count
                                          : Name::Other;
    case 'f':
        return rawKeyIs(key, "file") ? Name::N_file : Name::Other;
    case 's':
        return rawKeyIs(key, "seconds")  ? Name::N_seconds
               : rawKeyIs(key, "sha256") ? Name::N_sha256
                                         : Name::Other;
    case 'k':
        return rawKeyIs(key, "key") ? Name::N_key : Name::Other;
    case 'o':
        return rawKeyIs(key, "order") ? Name::N_order : Name::Other;
    case 'p':
        return rawKeyIs(key, "position")  ? Name::N_position
               : rawKeyIs(key, "percent") ? Name::N_percent
                                          : Name::Other;
    case 'q':
        return rawKeyIs(key, "question") ? Name::N_question : Name::Other;
    case 'r':
        return rawKeyIs(key, "right") ? Name::N_right : Name::Other;
    case 'g':
        return rawKeyIs(key, "grade") ? Name::N_grade : Name::Other;
    default:
        return Name::Other;
    }
}

// The field that an unescaped key names: looked at as the same bytes would be in a line.
Name nameOf(std::string_view key) {
    if (key.size() > 8)
        return Name::Other;
    char quoted[10] = {};
    std::memcpy(quoted, key.data(), key.size());
    quoted[key.size()] = '"';
    return rawNameOf(quoted);
}

} // namespace

bool parseAttemptKey(std::string_view hex, AttemptKey& key) {
    if (hex.size() != 32)
        return false;
    // Both halves read, whatever the first gives: no branch between them.
    const bool high = hexValue(hex.substr(0, 16), key.high);
    const bool low = hexValue(hex.substr(16, 16), key.low);
    return high && low;
}

struct RecordLineParser::Impl {
    simdjson::ondemand::parser parser{kMaxRecordLine};
    std::string copy;
    RecordDayMemo day;
};

size_t parserPadding() {
    return simdjson::SIMDJSON_PADDING;
}

RecordLineParser::RecordLineParser()
    : m_impl(std::make_unique<Impl>()) {}
RecordLineParser::~RecordLineParser() = default;

LineVerdict RecordLineParser::parse(std::string_view line, RecordFields& fields) {
    if (line.size() > kMaxRecordLine)
        return LineVerdict::Torn;
    m_impl->copy.assign(line);
    m_impl->copy.append(parserPadding(), '\0');
    return parse(std::string_view(m_impl->copy.data(), line.size()), m_impl->copy.size(), fields);
}

LineVerdict RecordLineParser::parse(std::string_view line, size_t capacity, RecordFields& fields) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() > kMaxRecordLine)
        return LineVerdict::Torn;
    if (capacity < line.size() + parserPadding())
        return parse(line, fields);
    simdjson::ondemand::document doc;
    if (m_impl->parser.iterate(simdjson::padded_string_view(line.data(), line.size(), capacity))
            .get(doc) != simdjson::SUCCESS)
        return LineVerdict::Torn;
    simdjson::ondemand::object object;
    if (doc.get_object().get(object) != simdjson::SUCCESS)
        return LineVerdict::Torn;

    // Every field is visited once, in whatever order the line has them; a field of the wrong
    // type only marks the record bad, so that the whole line is still read through and a torn
    // line is told from a strange one.
    unsigned seen = 0;
    bool bad = false, haveVersion = false;
    const bool escapes = std::memchr(line.data(), '\\', line.size()) != nullptr;
    std::int64_t version = 0;
    std::string_view type;
    fields.order.clear();
    fields.correctCount = -2; // not seen yet
    // The texts of the line before point into its bytes, which may be gone.
    fields.attempt = fields.timeText = fields.host = fields.user = fields.learner = {};
    fields.group = fields.file = fields.title = fields.sha256 = fields.key = fields.clock = {};
    for (auto field : object) {
        simdjson::ondemand::raw_json_string rawKey;
        if (field.key().get(rawKey) != simdjson::SUCCESS)
            return LineVerdict::Torn;
        Name id = rawNameOf(rawKey.raw());
        if (id == Name::Other) {
            std::string_view name;
            if (field.unescaped_key().get(name) != simdjson::SUCCESS)
                return LineVerdict::Torn;
            id = nameOf(name);
        }
        value v;
        if (field.value().get(v) != simdjson::SUCCESS)
            return LineVerdict::Torn;
        std::int64_t number = 0;
        auto text = [&](unsigned bit, std::string_view& out) {
            seen |= bit;
            bad |= !readText(v, escapes, out);
        };
        auto integer = [&](unsigned bit, int& out, std::int64_t low, std::int64_t high) {
            seen |= bit;
            if (readInt(v, number) && inRange(number, low, high))
                out = int(number);
            else
                bad = true;
        };
        switch (id) {
        case Name::N_v:
            haveVersion = readInt(v, version);
            break;
        case Name::N_type:
            bad |= !readText(v, escapes, type);
            break;
        case Name::N_attempt:
            text(fAttempt, fields.attempt);
            break;
        case Name::N_time:
            text(fTime, fields.timeText);
            break;
        case Name::N_host:
            text(fHost, fields.host);
            break;
        case Name::N_user:
            text(fUser, fields.user);
            break;
        case Name::N_learner:
            text(fLearner, fields.learner);
            break;
        case Name::N_class:
            text(fClass, fields.group);
            break;
        case Name::N_file:
            text(fFile, fields.file);
            break;
        case Name::N_title:
            text(fTitle, fields.title);
            break;
        case Name::N_sha256:
            text(fSha, fields.sha256);
            break;
        case Name::N_key:
            text(fKey, fields.key);
            break;
        case Name::N_clock:
            text(fClock, fields.clock);
            break;
        case Name::N_count:
            integer(fCount, fields.count, 1, kMaxCount);
            break;
        case Name::N_position:
            integer(fPosition, fields.position, 1, kMaxCount);
            break;
        case Name::N_question:
            integer(fQuestion, fields.question, 1, kMaxCount);
            break;
        case Name::N_chosen:
            integer(fChosen, fields.chosen, 0, 9);
            break;
        case Name::N_right:
            integer(fRight, fields.right, 0, 9);
            break;
        case Name::N_percent:
            integer(fPercent, fields.percent, 0, 100);
            break;
        case Name::N_grade:
            integer(fGrade, fields.grade, 0, 5);
            break;
        case Name::N_correct: {
            // A boolean in an answer, a count in a finish; the type decides below.
            seen |= fCorrect;
            bool flag = false;
            if (v.get_bool().get(flag) == simdjson::SUCCESS) {
                fields.correct = flag;
                fields.correctCount = -1;
            } else if (readInt(v, number) && inRange(number, 0, kMaxCount)) {
                fields.correctCount = int(number);
            } else {
                bad = true;
            }
            break;
        }
        case Name::N_seconds: {
            seen |= fSeconds;
            double s = 0;
            if (v.get_double().get(s) == simdjson::SUCCESS && std::isfinite(s) && s >= 0)
                fields.seconds = s;
            else
                bad = true;
            break;
        }
        case Name::N_order: {
            seen |= fOrder;
            simdjson::ondemand::array array;
            if (v.get_array().get(array) != simdjson::SUCCESS) {
                bad = true;
                continue;
            }
            for (auto element : array) {
                std::int64_t q = 0;
                if (element.get_int64().get(q) != simdjson::SUCCESS || !inRange(q, 1, kMaxCount) ||
                    fields.order.size() >= size_t(kMaxCount)) {
                    bad = true;
                    break;
                }
                fields.order.push_back(int(q));
            }
            break;
        }
        case Name::Other:
            break;
        }
        // Fields of later versions are skipped unread.
    }
    // Anything after the object's end makes the line no record.
    const char* rest = nullptr;
    if (doc.current_location().get(rest) == simdjson::SUCCESS)
        return LineVerdict::Torn;
    if (!haveVersion || version < 1)
        return LineVerdict::Invalid;
    if (version > kRecordVersion)
        return LineVerdict::Newer;
    if (bad || !(seen & fAttempt) || !parseAttemptKey(fields.attempt, fields.attemptKey))
        return LineVerdict::Invalid;

    unsigned needed = 0;
    if (type == "start") {
        fields.kind = RecordKind::Start;
        needed = kStartFields;
    } else if (type == "answer") {
        fields.kind = RecordKind::Answer;
        needed = kAnswerFields;
    } else if (type == "finish") {
        fields.kind = RecordKind::Finish;
        needed = kFinishFields;
    } else {
        return LineVerdict::Invalid;
    }
    if ((seen & needed) != needed)
        return LineVerdict::Invalid;
    const auto time = parseRecordTime(fields.timeText, m_impl->day);
    if (!time)
        return LineVerdict::Invalid;
    fields.time = *time;
    switch (fields.kind) {
    case RecordKind::Start:
        if (!isHex(fields.sha256, 64) || fields.order.size() != size_t(fields.count) ||
            fields.key.size() != size_t(fields.count))
            return LineVerdict::Invalid;
        for (const char c : fields.key)
            if (c < '0' || c > '9')
                return LineVerdict::Invalid;
        break;
    case RecordKind::Answer:
        if (fields.correctCount != -1)
            return LineVerdict::Invalid;
        break;
    case RecordKind::Finish:
        if (fields.correctCount < 0 || !parseClock(fields.clock, fields.clockSeconds))
            return LineVerdict::Invalid;
        break;
    }
    return LineVerdict::Accepted;
}

Record toRecord(const RecordFields& f) {
    auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
    switch (f.kind) {
    case RecordKind::Start:
        return StartRecord{text(f.attempt), text(f.timeText), text(f.host), text(f.user),
                           text(f.learner), text(f.group),    text(f.file), text(f.title),
                           text(f.sha256),  f.count,          f.order,      text(f.key)};
    case RecordKind::Answer:
        return AnswerRecord{text(f.attempt), text(f.timeText), f.position, f.question,
                            f.chosen,        f.right,          f.correct,  f.seconds};
    case RecordKind::Finish:
        break;
    }
    return FinishRecord{text(f.attempt), text(f.timeText), f.correctCount,
                        f.percent,       f.grade,          text(f.clock)};
}

LineVerdict parseRecordLine(std::string_view line, Record& record) {
    thread_local RecordLineParser parser;
    RecordFields fields;
    const LineVerdict verdict = parser.parse(line, fields);
    if (verdict == LineVerdict::Accepted)
        record = toRecord(fields);
    return verdict;
}

} // namespace journal
