#include "platform/Cp1251.h"

#include "platform/StringList.h"

#include <QStringEncoder>
#include <QStringList>

#include <array>

namespace platform {

namespace {

// The character of every byte of Windows-1251. A fixed table rather than one taken from the
// system's codec: building that codec's table costs the start-up a megabyte of memory and
// more time than the menu's scan. Byte 0x98 has no character in the code page; the system's
// codec gives it U+0098, and so does this table.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0: А to я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

constexpr std::array<char16_t, 256> makeByteTable() {
    std::array<char16_t, 256> chars{};
    for (size_t b = 0; b < 128; ++b)
        chars[b] = char16_t(b);
    for (size_t b = 0; b < 128; ++b)
        chars[128 + b] = kUpperHalf[b];
    return chars;
}

constexpr std::array<char16_t, 256> kByteTable = makeByteTable();

const std::array<char16_t, 256>& byteTable() {
    return kByteTable;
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
