/*
 * Turns a record into its line of JSON by appending text to one byte buffer. toJsonLine picks the
 * alternative that the variant holds and chains calls on a Writer, so the order of the calls is
 * the order of the fields in the line. Texts pass through appendString, which escapes them; field
 * and type names go in as they stand. The functions at the end give the parts that identify a
 * record.
 */
#include "journal/Record.h"

#include <cmath>

namespace journal {
namespace {

// A JSON string: quotes, backslashes and every control character escaped, the rest as UTF-8.
void appendString(QByteArray& out, const QString& text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Plain char may be signed: a UTF-8 byte from 0x80 up would then be negative, pass for a
        // control character below and index hex out of bounds.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

class Writer {
public:
    explicit Writer(const char* type) {
        // The object stays open until done(). Version and type are written first, so field() can
        // begin with a comma without asking whether a field came before.
        m_out = "{\"v\":" + QByteArray::number(kRecordVersion) + ",\"type\":\"" + type + '"';
    }
    Writer& text(const char* name, const QString& value) {
        field(name);
        appendString(m_out, value);
        return *this;
    }
    Writer& number(const char* name, long long value) {
        field(name);
        m_out += QByteArray::number(value);
        return *this;
    }
    Writer& seconds(const char* name, double value) {
        field(name);
        // Milliseconds are plenty; a non-finite value is never a time.
        const double kept = std::isfinite(value) && value > 0 ? std::round(value * 1000) / 1000 : 0;
        m_out += QByteArray::number(kept, 'f', 3);
        // There are three decimals here, so the zeros end at the point at the latest: 10 goes from
        // 10.000 to 10. to 10, not to 1.
        while (m_out.endsWith('0'))
            m_out.chop(1);
        if (m_out.endsWith('.'))
            m_out.chop(1);
        return *this;
    }
    Writer& boolean(const char* name, bool value) {
        field(name);
        m_out += value ? "true" : "false";
        return *this;
    }
    Writer& numbers(const char* name, const std::vector<int>& values) {
        field(name);
        m_out += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                m_out += ',';
            m_out += QByteArray::number(values[i]);
        }
        m_out += ']';
        return *this;
    }
    QByteArray done() { return m_out + '}'; }

private:
    void field(const char* name) {
        m_out += ",\"";
        m_out += name;
        m_out += "\":";
    }
    QByteArray m_out;
};

} // namespace

QByteArray toJsonLine(const Record& record) {
    if (const auto* start = std::get_if<StartRecord>(&record))
        return Writer("start")
            .text("attempt", start->attempt)
            .text("time", start->time)
            .text("host", start->host)
            .text("user", start->user)
            .text("learner", start->learner)
            .text("class", start->group)
            .text("file", start->file)
            .text("title", start->title)
            .text("sha256", start->sha256)
            .number("count", start->count)
            .numbers("order", start->order)
            .text("key", start->key)
            .done();
    if (const auto* answer = std::get_if<AnswerRecord>(&record))
        return Writer("answer")
            .text("attempt", answer->attempt)
            .text("time", answer->time)
            .number("position", answer->position)
            .number("question", answer->question)
            .number("chosen", answer->chosen)
            .number("right", answer->right)
            .boolean("correct", answer->correct)
            .seconds("seconds", answer->seconds)
            .done();
    // Only a finish is left here; a fourth alternative in Record without its own branch above
    // would make std::get throw.
    const auto& finish = std::get<FinishRecord>(record);
    return Writer("finish")
        .text("attempt", finish.attempt)
        .text("time", finish.time)
        .number("correct", finish.correct)
        .number("percent", finish.percent)
        .number("grade", finish.grade)
        .text("clock", finish.clock)
        .done();
}

QString attemptOf(const Record& record) {
    return std::visit([](const auto& r) { return r.attempt; }, record);
}

const char* typeName(const Record& record) {
    // The index follows the order of the alternatives in Record: reordering them would silently
    // change the names here, which must match those toJsonLine writes.
    switch (record.index()) {
    case 0:
        return "start";
    case 1:
        return "answer";
    default:
        return "finish";
    }
}

int positionOf(const Record& record) {
    if (const auto* answer = std::get_if<AnswerRecord>(&record))
        return answer->position;
    // Readers accept answer positions from 1 up, so 0 can't collide with an answer's.
    return 0;
}

} // namespace journal
