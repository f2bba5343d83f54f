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

bool readText(value v, std::string_view& out) {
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

} // namespace

struct RecordLineParser::Impl {
    simdjson::ondemand::parser parser{kMaxRecordLine};
    std::string copy;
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
    std::int64_t version = 0;
    std::string_view type;
    fields.order.clear();
    fields.correctCount = -2; // not seen yet
    for (auto field : object) {
        std::string_view name;
        if (field.unescaped_key().get(name) != simdjson::SUCCESS)
            return LineVerdict::Torn;
        value v;
        if (field.value().get(v) != simdjson::SUCCESS)
            return LineVerdict::Torn;
        std::int64_t number = 0;
        auto text = [&](unsigned bit, std::string_view& out) {
            seen |= bit;
            bad |= !readText(v, out);
        };
        auto integer = [&](unsigned bit, int& out, std::int64_t low, std::int64_t high) {
            seen |= bit;
            if (readInt(v, number) && inRange(number, low, high))
                out = int(number);
            else
                bad = true;
        };
        if (name == "v") {
            haveVersion = readInt(v, version);
        } else if (name == "type") {
            bad |= v.get_string().get(type) != simdjson::SUCCESS;
        } else if (name == "attempt") {
            text(fAttempt, fields.attempt);
        } else if (name == "time") {
            text(fTime, fields.timeText);
        } else if (name == "host") {
            text(fHost, fields.host);
        } else if (name == "user") {
            text(fUser, fields.user);
        } else if (name == "learner") {
            text(fLearner, fields.learner);
        } else if (name == "class") {
            text(fClass, fields.group);
        } else if (name == "file") {
            text(fFile, fields.file);
        } else if (name == "title") {
            text(fTitle, fields.title);
        } else if (name == "sha256") {
            text(fSha, fields.sha256);
        } else if (name == "key") {
            text(fKey, fields.key);
        } else if (name == "clock") {
            text(fClock, fields.clock);
        } else if (name == "count") {
            integer(fCount, fields.count, 1, kMaxCount);
        } else if (name == "position") {
            integer(fPosition, fields.position, 1, kMaxCount);
        } else if (name == "question") {
            integer(fQuestion, fields.question, 1, kMaxCount);
        } else if (name == "chosen") {
            integer(fChosen, fields.chosen, 0, 9);
        } else if (name == "right") {
            integer(fRight, fields.right, 0, 9);
        } else if (name == "percent") {
            integer(fPercent, fields.percent, 0, 100);
        } else if (name == "grade") {
            integer(fGrade, fields.grade, 0, 5);
        } else if (name == "correct") {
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
        } else if (name == "seconds") {
            seen |= fSeconds;
            double s = 0;
            if (v.get_double().get(s) == simdjson::SUCCESS && std::isfinite(s) && s >= 0)
                fields.seconds = s;
            else
                bad = true;
        } else if (name == "order") {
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
    if (bad || !isHex(fields.attempt, 32))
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
    const auto time = parseRecordTime(fields.timeText);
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
