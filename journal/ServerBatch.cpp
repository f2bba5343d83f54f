/*
 * Sieves raw journal lines down to one text that a single server statement can take. Each line is
 * parsed as JSON and its fields are checked against the kinds its record type asks for; a failing
 * line is only counted. A passing line goes over in its own bytes, not re-serialised, so only its
 * NUL escapes change. Nothing is kept between calls, and kept plus leftOut equals the number of
 * lines given.
 */
#include "journal/ServerBatch.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace journal {
namespace {

enum class Kind { Text, Integer, Number, Boolean, Time };

struct Field {
    const char* name;
    Kind kind;
};

// An absent field arrives as an undefined value, which fails the test of each kind, so absence and
// null count as a wrong type.
bool fits(const QJsonValue& value, Kind kind) {
    switch (kind) {
    case Kind::Text:
        return value.isString();
    case Kind::Time:
        return value.isString() &&
               QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid();
    case Kind::Boolean:
        return value.isBool();
    case Kind::Number:
        return value.isDouble() && std::isfinite(value.toDouble());
    // JSON has no integer type of its own, so the value must be whole and within int's range: 7
    // passes, 7.5 and 2147483648 do not. The bound is symmetric, so -2147483648 is refused too.
    case Kind::Integer: {
        const double number = value.toDouble(0.5);
        return value.isDouble() && number == std::floor(number) &&
               std::abs(number) <= std::numeric_limits<int>::max();
    }
    }
    return false;
}

bool hasFields(const QJsonObject& record, std::initializer_list<Field> fields) {
    for (const Field& field : fields) {
        if (!fits(record.value(QLatin1String(field.name)), field.kind))
            return false;
    }
    return true;
}

// The fields that the server's columns take, by type; a type the columns do not know is kept
// whole (the server leaves it out) as long as it is a record at all.
bool serverCanHold(const QJsonObject& record) {
    if (!hasFields(record, {{"type", Kind::Text}, {"attempt", Kind::Text}}) ||
        record.value(QLatin1String("attempt")).toString().isEmpty())
        return false;
    const QString type = record.value(QLatin1String("type")).toString();
    if (type == u"start")
        return hasFields(record, {{"time", Kind::Time},
                                  {"host", Kind::Text},
                                  {"user", Kind::Text},
                                  {"learner", Kind::Text},
                                  {"class", Kind::Text},
                                  {"file", Kind::Text},
                                  {"title", Kind::Text},
                                  {"sha256", Kind::Text},
                                  {"count", Kind::Integer}});
    if (type == u"answer")
        return hasFields(record, {{"time", Kind::Time},
                                  {"position", Kind::Integer},
                                  {"question", Kind::Integer},
                                  {"chosen", Kind::Integer},
                                  {"right", Kind::Integer},
                                  {"correct", Kind::Boolean},
                                  {"seconds", Kind::Number}});
    if (type == u"finish")
        return hasFields(record, {{"time", Kind::Time},
                                  {"correct", Kind::Integer},
                                  {"percent", Kind::Integer},
                                  {"grade", Kind::Integer},
                                  {"clock", Kind::Text}});
    return true;
}

// PostgreSQL's text cannot hold the character U+0000, which JSON may escape as \u0000 (the
// record writer does so for a control character typed into a name): it becomes U+FFFD there.
QByteArray withoutNul(const QByteArray& line) {
    if (!line.contains("\\u0000"))
        return line;
    QByteArray out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        if (line.mid(i, 6) == "\\u0000") {
            out += "\\ufffd";
        } else {
            // Any other escape, \\ among them, goes over whole.
            out += line.mid(i, 2);
        }
        i += line.mid(i, 6) == "\\u0000" ? 5 : 1;
    }
    return out;
}

} // namespace

ServerBatch serverBatch(const std::vector<QByteArray>& lines) {
    ServerBatch batch;
    for (const QByteArray& line : lines) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        // Valid JSON may have line feeds between its tokens; such a record would fall apart into
        // several lines in the joined text.
        if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
            line.contains('\n') || !serverCanHold(document.object())) {
            ++batch.leftOut;
            continue;
        }
        // The count before the increment decides, so no separator leads or trails: A, a torn line,
        // C give "A\nC", kept 2, leftOut 1.
        if (batch.kept++)
            batch.text += '\n';
        batch.text += withoutNul(line);
    }
    return batch;
}

} // namespace journal
