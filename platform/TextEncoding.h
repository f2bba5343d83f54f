#pragma once
// Test files saved by a Linux editor come in UTF-8; the program reads every text as Windows-1251.
// A text is taken for UTF-8 when it starts with the byte order mark EF BB BF, or when it is valid
// UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) and holds at least one byte of
// 0x80 or more. Such a text loses its byte order mark and is turned into Windows-1251 before
// anything else sees it; a character that Windows-1251 has no place for becomes "?". A real
// Windows-1251 text is practically never valid UTF-8 with a high byte, so it stays as it is.
//
// File names that a folder gives are bytes; they become text only to be shown: UTF-8 when they
// are valid UTF-8, otherwise Windows-1251.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the UTF-8 rule did to a text.
struct TextSource {
    bool utf8 = false;          // the text was taken for UTF-8 and turned into Windows-1251
    bool byteOrderMark = false; // it started with EF BB BF, which was dropped
    // Offsets, in the converted text, of each "?" that stands for a character that Windows-1251
    // cannot hold (or for a byte that is not UTF-8, after a byte order mark). At most
    // kMaxReplacementsKept are kept; replacedCount counts them all.
    std::vector<size_t> replaced;
    size_t replacedCount = 0;
};
inline constexpr size_t kMaxReplacementsKept = 1000;

// True when bytes are valid UTF-8 in the strict sense above. ASCII runs are skipped a machine word
// at a time, so an ASCII text costs one quick pass.
bool isValidUtf8(std::string_view bytes);

// True when the rule takes bytes for UTF-8.
bool looksLikeUtf8(std::string_view bytes);

// Applies the rule to text in place: a text taken for UTF-8 becomes Windows-1251 (never longer);
// any other text is left as it is.
TextSource toCp1251IfUtf8(std::string& text);
// The same for a block of bytes: size becomes the length of the converted text.
TextSource toCp1251IfUtf8(char* data, size_t& size);

// The Windows-1251 byte of a Unicode character, or 0 when that code page has none for it (NUL
// itself maps to 0 as well).
unsigned char cp1251ByteOf(char32_t c);

// Encodings that the program does not read but that editors on Windows and DOS write: Notepad's
// "Unicode" (UTF-16, little-endian, with a byte order mark), its big-endian form, KOI8-R and the
// DOS code page 866. A guess is made only on bytes that hold no Windows-1251 marker line at all,
// so a real Windows-1251 test is never taken for one of them.
enum class ForeignEncoding { None, Utf16LE, Utf16BE, Koi8R, Cp866 };

struct EncodingGuess {
    ForeignEncoding encoding = ForeignEncoding::None;
    bool byteOrderMark = false; // UTF-16 only
};

// UTF-16 by its byte order mark or, without one, by where the zero bytes of ASCII and the 04 bytes
// of Cyrillic stand; KOI8-R and CP866 by the bytes of their marker lines and, without them, by how
// Russian the letters read in each code page. Looks at the first 64 KiB.
EncodingGuess guessForeignEncoding(std::string_view bytes);

// The name that iconv takes for the guess ("UTF-16" with a byte order mark, which iconv drops).
const char* iconvName(const EncodingGuess& guess);
// The name to show to a person ("UTF-16 LE", "KOI8-R", "CP866 (DOS)").
const char* encodingDisplayName(ForeignEncoding encoding);

// The bytes turned into Windows-1251 from the guessed encoding; a character that Windows-1251
// has no place for becomes "?" and is counted in replaced.
std::string toCp1251From(const EncodingGuess& guess, std::string_view bytes,
                         size_t* replaced = nullptr);

// A folder entry's name as text: UTF-8 when it is valid UTF-8, otherwise Windows-1251.
QString displayFileName(std::string_view nativeName);

} // namespace platform
