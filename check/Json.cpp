#include "check/Json.h"

#include <cstdio>

namespace check {

namespace {

QByteArray stringArray(const QStringList& items) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += jsonString(items[i]);
    }
    return out + "]";
}

QByteArray questionArray(const std::vector<QuestionReport>& questions) {
    QByteArray out = "[";
    for (size_t i = 0; i < questions.size(); ++i) {
        const QuestionReport& question = questions[i];
        if (i > 0)
            out += ", ";
        out += "{\"text\": " + stringArray(question.text) +
               ", \"answers\": " + stringArray(question.answers) +
               ", \"picture\": " + jsonString(question.picture) + "}";
    }
    return out + "]";
}

template <class T, class F> QByteArray orNull(const std::optional<T>& value, F&& write) {
    return value ? write(*value) : QByteArray("null");
}

} // namespace

QByteArray jsonString(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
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
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

QByteArray toJsonLine(const FileReport& report) {
    const auto string = [](const QString& s) { return jsonString(s); };
    QByteArray out = "{\"file\": " + jsonString(report.file);
    out += ", \"title\": " + orNull(report.title, string);
    out += ", \"count\": " + orNull(report.count, [](int n) { return QByteArray::number(n); });
    out += ", \"key\": " + orNull(report.key, string);
    out += ", \"questions\": " + orNull(report.questions, questionArray);
    out += ", \"error\": " + orNull(report.error, string);
    out += ", \"warnings\": " + stringArray(report.warnings);
    return out + "}\n";
}

} // namespace check
