/*
 * Replaces control characters and direction marks in text with readable escapes, and supplies ANSI
 * colour sequences, or empty strings when there is no terminal.
 */
#include "check/Terminal.h"

namespace check {

namespace {

bool mustEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
           c == 0x2029;
}

} // namespace

QString visible(const QString& text) {
    bool clean = true;
    for (const QChar c : text)
        clean = clean && !mustEscape(c.unicode());
    if (clean)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char32_t u = c.unicode();
        if (!mustEscape(u))
            out += c;
        else if (u <= 0xFF)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

Colours coloursFor(bool terminal) {
    if (!terminal)
        return {};
    return {"\033[32m", "\033[31m", "\033[2m", "\033[1m", "\033[0m"};
}

} // namespace check
