#include "platform/TextEncoding.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// The characters of Windows-1251 bytes 0x80..0xBF (0x98 has none); 0xC0..0xFF are
// U+0410..U+044F in order.
constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

bool startsWithBom(std::string_view bytes) {
    return bytes.size() >= 3 && std::memcmp(bytes.data(), kBom, 3) == 0;
}

// The first byte of 0x80 or more at or after from, or size.
size_t skipAscii(const unsigned char* p, size_t size, size_t from) {
    size_t i = from;
    for (; i + 32 <= size; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL)
            break;
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < size && p[i] < 0x80)
        ++i;
    return i;
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one strict UTF-8 sequence at p[i] (p[i] >= 0x80). Returns its length, or 0 when the
// bytes there are not a valid sequence; c gets the character.
size_t decodeSequence(const unsigned char* p, size_t size, size_t i, char32_t& c) {
    const unsigned char lead = p[i];
    const size_t left = size - i;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !isContinuation(p[i + 1]))
            return 0;
        c = char32_t(lead & 0x1F) << 6 | (p[i + 1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(p[i + 1]) || !isContinuation(p[i + 2]))
            return 0;
        // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
        if ((lead == 0xE0 && p[i + 1] < 0xA0) || (lead == 0xED && p[i + 1] > 0x9F))
            return 0;
        c = char32_t(lead & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(p[i + 1]) || !isContinuation(p[i + 2]) ||
            !isContinuation(p[i + 3]))
            return 0;
        // No overlong forms (F0 80..8F) and nothing above U+10FFFF (F4 90..BF).
        if ((lead == 0xF0 && p[i + 1] < 0x90) || (lead == 0xF4 && p[i + 1] > 0x8F))
            return 0;
        c = char32_t(lead & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 |
            char32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
        return 4;
    }
    return 0;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            // Sixteen ASCII bytes at once where they are; a short run byte by byte.
            if (i + 16 <= size) {
                std::uint64_t w[2];
                std::memcpy(w, p + i, 16);
                if (!((w[0] | w[1]) & 0x8080808080808080ULL)) {
                    i += 16;
                    continue;
                }
            }
            ++i;
            continue;
        }
        // Two-byte sequences (all of Cyrillic) first, a word at a time: they are most of a
        // Russian text.
        if (c >= 0xC2 && c <= 0xDF) {
            do {
                if (i + 1 >= size || !isContinuation(p[i + 1]))
                    return false;
                i += 2;
            } while (i < size && p[i] >= 0xC2 && p[i] <= 0xDF);
            continue;
        }
        char32_t decoded;
        const size_t length = decodeSequence(p, size, i, decoded);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool looksLikeUtf8(std::string_view bytes) {
    if (startsWithBom(bytes))
        return true;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // A text of ASCII alone reads the same either way; it is left as Windows-1251.
    const size_t firstHigh = skipAscii(p, bytes.size(), 0);
    return firstHigh < bytes.size() && isValidUtf8(bytes.substr(firstHigh));
}

unsigned char cp1251ByteOf(char32_t c) {
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<unsigned char>(c - 0x0410 + 0xC0);
    if (c > 0xFFFF)
        return 0;
    for (unsigned i = 0; i < 64; ++i) {
        if (kUpperHalf[i] != 0 && kUpperHalf[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

TextSource toCp1251IfUtf8(char* data, size_t& size) {
    TextSource source;
    const std::string_view text(data, size);
    if (!looksLikeUtf8(text))
        return source;
    source.utf8 = true;
    source.byteOrderMark = startsWithBom(text);
    auto* p = reinterpret_cast<unsigned char*>(data);
    // Every UTF-8 sequence becomes one byte, so the text is rewritten in place, front to back.
    size_t in = source.byteOrderMark ? 3 : 0;
    size_t out = 0;
    const auto replaced = [&] {
        if (source.replaced.size() < kMaxReplacementsKept)
            source.replaced.push_back(out);
        ++source.replacedCount;
        p[out++] = '?';
    };
    while (in < size) {
        const unsigned char c = p[in];
        if (c < 0x80) {
            // Eight ASCII bytes at once: loaded before stored, so the overlap is harmless.
            if (in + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, p + in, 8);
                if (!(word & 0x8080808080808080ULL)) {
                    std::memcpy(p + out, &word, 8);
                    in += 8;
                    out += 8;
                    continue;
                }
            }
            p[out++] = c;
            ++in;
            continue;
        }
        // The Cyrillic letters А..я, D0 90..BF and D1 80..8F, a word at a time.
        bool letters = false;
        while (in + 1 < size) {
            const unsigned char lead = p[in], next = p[in + 1];
            if (lead == 0xD0 && next >= 0x90 && next <= 0xBF)
                p[out++] = static_cast<unsigned char>(next + 0x30);
            else if (lead == 0xD1 && next >= 0x80 && next <= 0x8F)
                p[out++] = static_cast<unsigned char>(next + 0x70);
            else
                break;
            in += 2;
            letters = true;
        }
        if (letters)
            continue;
        char32_t decoded = 0;
        const size_t length = decodeSequence(p, size, in, decoded);
        if (length == 0) {
            // Only after a byte order mark: a byte that is not UTF-8 stands for one character.
            ++in;
            replaced();
            continue;
        }
        in += length;
        const unsigned char byte = cp1251ByteOf(decoded);
        if (byte == 0)
            replaced();
        else
            p[out++] = byte;
    }
    size = out;
    return source;
}

TextSource toCp1251IfUtf8(std::string& text) {
    size_t size = text.size();
    TextSource source = toCp1251IfUtf8(text.data(), size);
    text.resize(size);
    return source;
}

namespace {

constexpr size_t kGuessWindow = 64 * 1024;

// The letters of KOI8-R bytes 0xC0..0xDF (lower case); 0xE0..0xFF are the same in upper case.
constexpr char16_t kKoi8Letters[32] = {
    u'ю', u'а', u'б', u'ц', u'д', u'е', u'ф', u'г', u'х', u'и', u'й', u'к', u'л', u'м', u'н', u'о',
    u'п', u'я', u'р', u'с', u'т', u'у', u'ж', u'в', u'ь', u'ы', u'з', u'ш', u'э', u'щ', u'ч', u'ъ'};

// The character of a high byte (0x80 or more) in KOI8-R, CP866 or Windows-1251; 0 for a byte
// that is no letter there (box drawing, symbols).
char16_t koi8Char(unsigned char b) {
    if (b >= 0xC0)
        return b >= 0xE0 ? char16_t(kKoi8Letters[b - 0xE0] - 0x20) : kKoi8Letters[b - 0xC0];
    if (b == 0xA3)
        return u'ё';
    if (b == 0xB3)
        return u'Ё';
    if (b == 0x9A)
        return 0x00A0;
    return 0;
}

char16_t cp866Char(unsigned char b) {
    if (b < 0xB0)
        return char16_t(0x0410 + (b - 0x80)); // А..Я, а..п
    if (b >= 0xE0 && b <= 0xEF)
        return char16_t(0x0440 + (b - 0xE0)); // р..я
    if (b == 0xF0)
        return u'Ё';
    if (b == 0xF1)
        return u'ё';
    if (b == 0xFF)
        return 0x00A0;
    return 0;
}

char16_t cp1251Char(unsigned char b) {
    return b >= 0xC0 ? char16_t(0x0410 + (b - 0xC0)) : kUpperHalf[b - 0x80];
}

// How often each lower-case letter а..я comes in Russian text, in tenths of a percent.
constexpr int kLetterWeight[32] = {80, 16, 45, 17, 30, 85, 9, 16, 74, 12, 35, 44, 32, 67, 110, 28,
                                   47, 55, 63, 26, 3,  10, 5, 14, 7,  4,  1,  19, 17, 3,  6,   20};

// How Russian a text reads when its high bytes are taken through decode: frequent lower-case
// letters count most, capitals little, anything that is no letter against it.
long russianScore(std::string_view bytes, char16_t (*decode)(unsigned char)) {
    long score = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            continue;
        const char16_t u = decode(b);
        if (u >= 0x0430 && u <= 0x044F)
            score += kLetterWeight[u - 0x0430];
        else if (u == u'ё')
            score += 1;
        else if ((u >= 0x0410 && u <= 0x042F) || u == u'Ё')
            score += 2;
        else if (u != 0x00A0)
            score -= 20;
    }
    return score;
}

// Whether some line of the text is exactly a backslash, the byte, a backslash.
bool hasMarkerLine(std::string_view bytes, const unsigned char* letters, size_t count) {
    for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
        if (bytes[i] != '\\' || bytes[i + 2] != '\\')
            continue;
        if (i > 0 && bytes[i - 1] != '\n' && bytes[i - 1] != '\r')
            continue;
        if (i + 3 < bytes.size() && bytes[i + 3] != '\n' && bytes[i + 3] != '\r')
            continue;
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        for (size_t k = 0; k < count; ++k)
            if (letters[k] == b)
                return true;
    }
    return false;
}

// UTF-16 without a byte order mark: nearly every pair has 00 (ASCII) or 04 (Cyrillic) as its
// high byte, and some of them 00, which no Windows-1251 text holds.
bool looksLikeUtf16(std::string_view bytes, size_t highByte) {
    size_t pairs = 0, fitting = 0, zeros = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        ++pairs;
        const auto high = static_cast<unsigned char>(bytes[i + highByte]);
        const auto low = static_cast<unsigned char>(bytes[i + 1 - highByte]);
        if (high == 0x00 && low != 0x00) {
            ++fitting;
            ++zeros;
        } else if (high == 0x04 || (high == 0x20 && low <= 0x3A)) {
            ++fitting; // Cyrillic, or the dashes and quotes of U+2010..U+203A
        }
    }
    return pairs >= 2 && zeros > 0 && fitting * 10 >= pairs * 9;
}

} // namespace

EncodingGuess guessForeignEncoding(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, kGuessWindow);
    if (head.size() >= 2 && head[0] == '\xFF' && head[1] == '\xFE')
        return {ForeignEncoding::Utf16LE, true};
    if (head.size() >= 2 && head[0] == '\xFE' && head[1] == '\xFF')
        return {ForeignEncoding::Utf16BE, true};
    if (looksLikeUtf16(head, 1))
        return {ForeignEncoding::Utf16LE, false};
    if (looksLikeUtf16(head, 0))
        return {ForeignEncoding::Utf16BE, false};
    // Marker letters в и о к in each code page.
    static const unsigned char cp1251Markers[] = {0xE2, 0xE8, 0xEE, 0xEA};
    static const unsigned char koi8Markers[] = {0xD7, 0xC9, 0xCF, 0xCB};
    static const unsigned char cp866Markers[] = {0xA2, 0xA8, 0xAE, 0xAA};
    if (hasMarkerLine(head, cp1251Markers, 4))
        return {};
    const bool koi8 = hasMarkerLine(head, koi8Markers, 4);
    const bool cp866 = hasMarkerLine(head, cp866Markers, 4);
    if (koi8 != cp866)
        return {koi8 ? ForeignEncoding::Koi8R : ForeignEncoding::Cp866, false};
    // No marker to go by: the code page in which the letters read as Russian, by a clear margin.
    const long asCp1251 = russianScore(head, cp1251Char);
    const long asKoi8 = russianScore(head, koi8Char);
    const long asCp866 = russianScore(head, cp866Char);
    const long best = std::max(asKoi8, asCp866);
    if (best < 200 || best <= 2 * std::max(asCp1251, 0L))
        return {};
    return {asKoi8 >= asCp866 ? ForeignEncoding::Koi8R : ForeignEncoding::Cp866, false};
}

const char* iconvName(const EncodingGuess& guess) {
    switch (guess.encoding) {
    case ForeignEncoding::Utf16LE:
        return guess.byteOrderMark ? "UTF-16" : "UTF-16LE";
    case ForeignEncoding::Utf16BE:
        return guess.byteOrderMark ? "UTF-16" : "UTF-16BE";
    case ForeignEncoding::Koi8R:
        return "KOI8-R";
    case ForeignEncoding::Cp866:
        return "CP866";
    case ForeignEncoding::None:
        break;
    }
    return "WINDOWS-1251";
}

const char* encodingDisplayName(ForeignEncoding encoding) {
    switch (encoding) {
    case ForeignEncoding::Utf16LE:
        return "UTF-16 LE";
    case ForeignEncoding::Utf16BE:
        return "UTF-16 BE";
    case ForeignEncoding::Koi8R:
        return "KOI8-R";
    case ForeignEncoding::Cp866:
        return "CP866 (DOS)";
    case ForeignEncoding::None:
        break;
    }
    return "Windows-1251";
}

std::string toCp1251From(const EncodingGuess& guess, std::string_view bytes, size_t* replaced) {
    std::string out;
    out.reserve(bytes.size());
    size_t lost = 0;
    const auto put = [&](char32_t c) {
        const unsigned char b = cp1251ByteOf(c);
        if (b == 0 && c != 0) {
            out += '?';
            ++lost;
        } else {
            out += char(b);
        }
    };
    switch (guess.encoding) {
    case ForeignEncoding::Utf16LE:
    case ForeignEncoding::Utf16BE: {
        const size_t high = guess.encoding == ForeignEncoding::Utf16BE ? 0 : 1;
        const auto unit = [&](size_t i) {
            return char32_t(static_cast<unsigned char>(bytes[i + high])) << 8 |
                   static_cast<unsigned char>(bytes[i + 1 - high]);
        };
        size_t i = guess.byteOrderMark ? 2 : 0;
        for (; i + 1 < bytes.size(); i += 2) {
            char32_t c = unit(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
                const char32_t low = unit(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            put(c);
        }
        if (i < bytes.size()) // an odd last byte
            put(0xFFFD);
        break;
    }
    case ForeignEncoding::Koi8R:
    case ForeignEncoding::Cp866:
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                out += c;
                continue;
            }
            const char16_t u =
                guess.encoding == ForeignEncoding::Koi8R ? koi8Char(b) : cp866Char(b);
            put(u == 0 ? char32_t(0xFFFD) : char32_t(u));
        }
        break;
    case ForeignEncoding::None:
        out.assign(bytes);
        break;
    }
    if (replaced)
        *replaced = lost;
    return out;
}

QString displayFileName(std::string_view nativeName) {
    if (isValidUtf8(nativeName))
        return QString::fromUtf8(nativeName.data(), qsizetype(nativeName.size()));
    return fromCp1251(nativeName);
}

} // namespace platform
