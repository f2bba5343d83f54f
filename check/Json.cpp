#include "check/Json.h"

#include "platform/Cp1251.h"
#include "platform/TextEncoding.h"

#include <cstdio>
#include <cstring>

namespace check {

namespace {

// Appends text as a JSON string literal in UTF-8, straight from its UTF-16 units: a report holds
// many strings, and a temporary UTF-8 copy of each would cost as much as the rest of the line.
void appendString(QByteArray& out, const QString& text) {
    const qsizetype start = out.size();
    // At most six bytes a unit ("\u001f"), plus the quotes.
    out.resize(start + 6 * text.size() + 3); // snprintf also writes its NUL
    char* w = out.data() + start;
    *w++ = '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    for (; p != end; ++p) {
        const char32_t c = *p;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *w++ = char(c);
                continue;
            }
            *w++ = '\\';
            switch (c) {
            case '"':
            case '\\':
                *w++ = char(c);
                break;
            case '\n':
                *w++ = 'n';
                break;
            case '\r':
                *w++ = 'r';
                break;
            case '\t':
                *w++ = 't';
                break;
            default:
                w += std::snprintf(w, 6, "u%04x", unsigned(c));
            }
        } else if (c < 0x800) {
            *w++ = char(0xC0 | (c >> 6));
            *w++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && p + 1 != end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            const char32_t full = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
            *w++ = char(0xF0 | (full >> 18));
            *w++ = char(0x80 | ((full >> 12) & 0x3F));
            *w++ = char(0x80 | ((full >> 6) & 0x3F));
            *w++ = char(0x80 | (full & 0x3F));
        } else {
            // A lone surrogate becomes U+FFFD, as QString::toUtf8 makes it.
            const char32_t unit = (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
            *w++ = char(0xE0 | (unit >> 12));
            *w++ = char(0x80 | ((unit >> 6) & 0x3F));
            *w++ = char(0x80 | (unit & 0x3F));
        }
    }
    *w++ = '"';
    out.resize(w - out.constData());
}

// The UTF-8 form of each Windows-1251 byte, escaped for JSON where it must be.
struct ByteForms {
    char bytes[256][8];
    unsigned char length[256];
};

const ByteForms& byteForms() {
    static const ByteForms forms = [] {
        ByteForms made{};
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QByteArray form;
            appendString(form, platform::fromCp1251(std::string_view(&byte, 1)));
            form = form.mid(1, form.size() - 2); // without the quotes
            std::memcpy(made.bytes[b], form.constData(), size_t(form.size()));
            made.length[b] = static_cast<unsigned char>(form.size());
        }
        return made;
    }();
    return forms;
}

// Appends Windows-1251 text as a JSON string literal in UTF-8.
void appendCp1251(QByteArray& out, std::string_view text) {
    const ByteForms& forms = byteForms();
    const qsizetype start = out.size();
    // Each byte takes at most six; the last copy of eight may reach two past that.
    out.resize(start + 6 * qsizetype(text.size()) + 4);
    char* w = out.data() + start;
    *w++ = '"';
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        std::memcpy(w, forms.bytes[b], 8);
        w += forms.length[b];
    }
    *w++ = '"';
    out.resize(w - out.constData());
}

void appendCp1251Array(QByteArray& out, const std::vector<std::string>& items) {
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendCp1251(out, items[i]);
    }
    out += ']';
}

void appendStringArray(QByteArray& out, const QStringList& items) {
    out += '[';
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendString(out, items[i]);
    }
    out += ']';
}

void appendQuestions(QByteArray& out, const std::vector<QuestionReport>& questions) {
    out += '[';
    for (size_t i = 0; i < questions.size(); ++i) {
        const QuestionReport& question = questions[i];
        if (i > 0)
            out += ", ";
        out += "{\"text\": ";
        appendCp1251Array(out, question.text);
        out += ", \"answers\": ";
        appendCp1251Array(out, question.answers);
        out += ", \"picture\": ";
        appendCp1251(out, question.picture);
        out += '}';
    }
    out += ']';
}

// The note's text without the "Строка N: " that its line field says.
QString messageOf(const Note& note) {
    const QString prefix = QStringLiteral("Строка %1: ").arg(note.line);
    return note.line > 0 && note.text.startsWith(prefix) ? note.text.mid(prefix.size()) : note.text;
}

void appendProblems(QByteArray& out, const std::vector<Note>& notes) {
    out += '[';
    for (size_t i = 0; i < notes.size(); ++i) {
        const Note& note = notes[i];
        if (i > 0)
            out += ", ";
        out += "{\"line\": ";
        out += note.line > 0 ? QByteArray::number(note.line) : QByteArray("null");
        out += ", \"severity\": ";
        out += note.isError() ? "\"error\"" : "\"note\"";
        out += ", \"code\": ";
        appendString(out, note.code.isEmpty() ? QStringLiteral("other") : note.code);
        out += ", \"message\": ";
        appendString(out, messageOf(note));
        out += ", \"advice\": ";
        appendString(out, note.advice);
        out += '}';
    }
    out += ']';
}

} // namespace

QByteArray jsonString(const QString& text) {
    QByteArray out;
    appendString(out, text);
    return out;
}

QByteArray toJsonLine(const FileReport& report) {
    QByteArray out;
    out.reserve(8192);
    out += "{\"file\": ";
    appendString(out, report.file);
    out += ", \"title\": ";
    if (report.title)
        appendString(out, *report.title);
    else
        out += "null";
    out += ", \"count\": ";
    out += report.count ? QByteArray::number(*report.count) : QByteArray("null");
    out += ", \"key\": ";
    if (report.key)
        appendString(out, *report.key);
    else
        out += "null";
    out += ", \"questions\": ";
    if (report.questions)
        appendQuestions(out, *report.questions);
    else
        out += "null";
    out += ", \"error\": ";
    if (report.error)
        appendString(out, *report.error);
    else
        out += "null";
    out += ", \"warnings\": ";
    appendStringArray(out, report.warnings);
    // Added after the fields above, which scripts rely on in their order.
    const bool utf8 = platform::isValidUtf8(report.nativePath);
    out += ", \"path\": ";
    appendString(out,
                 utf8 ? QString::fromStdString(report.nativePath)
                      : QString::fromLatin1(QByteArray::fromStdString(report.nativePath).toHex()));
    out += ", \"path_hex\": ";
    out += utf8 ? "false" : "true";
    out += ", \"problems\": ";
    appendProblems(out, report.notes);
    out += "}\n";
    return out;
}

} // namespace check
