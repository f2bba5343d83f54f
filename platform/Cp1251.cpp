#include "platform/Cp1251.h"

#include "platform/StringList.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <array>

namespace platform {

namespace {

// The character of every byte, taken once from the system's codec: decoding a line then costs
// one table look-up a byte instead of a codec set up for each line.
const std::array<char16_t, 256>& byteTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> chars{};
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QStringDecoder decoder("windows-1251");
            const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
            chars[size_t(b)] = decoded.size() == 1 ? decoded[0].unicode() : u'\uFFFD';
        }
        return chars;
    }();
    return table;
}

} // namespace

QStringList decodedLines(const StringList& list) {
    QStringList lines;
    lines.reserve(list.count());
    list.forEachLine([&lines](std::string_view line) { lines << fromCp1251(line); });
    return lines;
}

QString fromCp1251Lines(const StringList& list) {
    // Decoded straight into one text: a string per line would cost far more than the text.
    qsizetype length = 0;
    list.forEachLine([&length](std::string_view line) { length += qsizetype(line.size()) + 1; });
    QString text;
    text.reserve(length);
    const std::array<char16_t, 256>& table = byteTable();
    bool first = true;
    list.forEachLine([&](std::string_view line) {
        if (!first)
            text += QLatin1Char('\n');
        first = false;
        const qsizetype at = text.size();
        text.resize(at + qsizetype(line.size()));
        char16_t* out = reinterpret_cast<char16_t*>(text.data()) + at;
        for (const char c : line)
            *out++ = table[static_cast<unsigned char>(c)];
    });
    return text;
}

QString fromCp1251(std::string_view bytes) {
    const std::array<char16_t, 256>& table = byteTable();
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes)
        *out++ = table[static_cast<unsigned char>(c)];
    return text;
}

std::string toCp1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace platform
