/*
 * Decides whether a line was probably meant as a marker and says what is off about it. guessMarker
 * walks the line once from left to right, as blanks, slash, blanks, one letter byte, blanks,
 * slash, blanks and the rest; letterMarker then turns the letter byte into a marker and the way it
 * was typed. Doubtful shapes are dropped first with an empty result, and only then are the faults
 * collected, in words and as short codes. The matching works on Windows-1251 bytes, where one byte
 * is one letter.
 */
#include "check/MarkerGuess.h"

#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "quiz/Parser.h"

namespace check {

namespace {

// 0xA0 is the no-break space in Windows-1251: it looks like a space but does not compare equal to
// one.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\xA0';
}

QString blankName(char c) {
    switch (c) {
    case '\t':
        return QStringLiteral("табуляция");
    case '\xA0':
        return QStringLiteral("неразрывный пробел");
    default:
        return QStringLiteral("пробел");
    }
}

// The marker a letter stands for, and how it was typed.
enum class Typed { Right, UpperCase, LookAlike, OtherLayout, OtherLayoutUpper };
struct Letter {
    std::string_view marker;
    Typed typed = Typed::Right;
};

// The numeric labels are Windows-1251 bytes, a capital lying 0x20 below its small letter: 0xE2 is
// в, 0xC2 is В. c has to be unsigned, since a negative char would match none of them. next matters
// for 'B' alone: before "volga.bmp" it gives the picture marker, before ordinary text the question
// marker.
std::optional<Letter> letterMarker(unsigned char c, std::string_view next) {
    using quiz::kAnswersMarker, quiz::kKeyMarker, quiz::kPictureMarker, quiz::kQuestionMarker;
    switch (c) {
    case 0xE2:
        return Letter{kQuestionMarker};
    case 0xE8:
        return Letter{kPictureMarker};
    case 0xEE:
        return Letter{kAnswersMarker};
    case 0xEA:
        return Letter{kKeyMarker};
    case 0xC2:
        return Letter{kQuestionMarker, Typed::UpperCase};
    case 0xC8:
        return Letter{kPictureMarker, Typed::UpperCase};
    case 0xCE:
        return Letter{kAnswersMarker, Typed::UpperCase};
    case 0xCA:
        return Letter{kKeyMarker, Typed::UpperCase};
    case 'o':
    case 'O':
    case '0':
        return Letter{kAnswersMarker, Typed::LookAlike};
    case 'k':
    case 'K':
        return Letter{kKeyMarker, Typed::LookAlike};
    case 'B':
        // The capital В's look-alike, or the key of и with Shift: a picture name below decides.
        if (looksLikePictureName(next))
            return Letter{kPictureMarker, Typed::OtherLayoutUpper};
        return Letter{kQuestionMarker, Typed::LookAlike};
    case 'b':
        return Letter{kPictureMarker, Typed::OtherLayout};
    case 'd':
        return Letter{kQuestionMarker, Typed::OtherLayout};
    case 'D':
        return Letter{kQuestionMarker, Typed::OtherLayoutUpper};
    case 'j':
        return Letter{kAnswersMarker, Typed::OtherLayout};
    case 'J':
        return Letter{kAnswersMarker, Typed::OtherLayoutUpper};
    case 'r':
        return Letter{kKeyMarker, Typed::OtherLayout};
    case 'R':
        return Letter{kKeyMarker, Typed::OtherLayoutUpper};
    default:
        return std::nullopt;
    }
}

bool isCyrillic(unsigned char c) {
    return c >= 0xC0;
}

} // namespace

QString shownMarker(std::string_view marker) {
    return platform::fromCp1251(marker);
}

// The comparison is exact, so a single trailing blank already makes the line text and leaves it to
// guessMarker.
bool isMarkerLine(std::string_view line) {
    return line == quiz::kQuestionMarker || line == quiz::kPictureMarker ||
           line == quiz::kAnswersMarker || line == quiz::kKeyMarker;
}

bool looksLikePictureName(std::string_view line) {
    for (const char* pattern : {"*.bmp", "*.ico", "*.wmf", "*.emf", "*.gif", "*.jpg", "*.png"})
        if (platform::matchesPattern(line, pattern))
            return true;
    return false;
}

std::optional<MarkerGuess> guessMarker(std::string_view line, std::string_view next) {
    if (isMarkerLine(line) || line.empty())
        return std::nullopt;
    size_t i = 0;
    const size_t n = line.size();
    // Moves i past a run of blanks and leaves the first of them in first, or 0 when there is none;
    // a space followed by a tab is thus reported as a space.
    const auto skipBlanks = [&](char& first) {
        first = 0;
        while (i < n && isBlank(line[i])) {
            if (!first)
                first = line[i];
            ++i;
        }
    };
    char before = 0, innerLeft = 0, innerRight = 0, after = 0;
    skipBlanks(before);
    const char open = i < n && (line[i] == '\\' || line[i] == '/') ? line[i] : 0;
    if (open)
        ++i;
    skipBlanks(innerLeft);
    // A line of blanks or a lone slash ends here, before line[i] could be read past its end.
    if (i >= n)
        return std::nullopt;
    const auto letterByte = static_cast<unsigned char>(line[i]);
    ++i;
    skipBlanks(innerRight);
    const char close = i < n && (line[i] == '\\' || line[i] == '/') ? line[i] : 0;
    if (close)
        ++i;
    skipBlanks(after);
    const std::string_view rest = line.substr(i);
    if (!open && !close)
        return std::nullopt;
    const std::optional<Letter> letter = letterMarker(letterByte, next);
    if (!letter)
        return std::nullopt;
    // Without both delimiters only a Russian letter alone on its line is taken for a marker:
    // "\d" in a question about patterns is text.
    if ((!open || !close) && (!isCyrillic(letterByte) || !rest.empty()))
        return std::nullopt;
    if (!rest.empty() && !after && letter->typed != Typed::Right)
        return std::nullopt; // "\o\x" is more likely text than a marker with text after it
    MarkerGuess guess;
    // This view refers to the quiz constant, not to line, and textAfter below is a copy, so the
    // guess does not depend on the line's lifetime.
    guess.marker = letter->marker;
    const QString shown = shownMarker(guess.marker);
    QStringList codes;
    // Stays true for blanks, a capital or a wrong letter; a forward slash, a missing backslash or
    // text after the marker clears it.
    bool certain = true;
    if (before) {
        guess.faults << QStringLiteral("перед %1 стоит %2").arg(shown, blankName(before));
        codes << QStringLiteral("blank");
    }
    if (innerLeft || innerRight) {
        guess.faults << QStringLiteral("внутри %1 стоит %2")
                            .arg(shown, blankName(innerLeft ? innerLeft : innerRight));
        codes << QStringLiteral("blank");
    }
    if (after && rest.empty()) {
        guess.faults << QStringLiteral("после %1 стоит %2").arg(shown, blankName(after));
        codes << QStringLiteral("blank");
    }
    if (open == '/' || close == '/') {
        guess.faults << QStringLiteral("черта / вместо \\");
        codes << QStringLiteral("slash");
        certain = false;
    }
    // A line with neither delimiter was turned away above, so exactly one is missing here and open
    // alone tells which.
    if (!open || !close) {
        guess.faults << (open ? QStringLiteral("нет обратной черты \\ в конце")
                              : QStringLiteral("нет обратной черты \\ в начале"));
        codes << QStringLiteral("backslash");
        certain = false;
    }
    const QString meant = shown.mid(1, 1);
    switch (letter->typed) {
    case Typed::Right:
        break;
    case Typed::UpperCase:
        guess.faults << QStringLiteral("заглавная буква вместо строчной");
        codes << QStringLiteral("case");
        break;
    case Typed::LookAlike:
        guess.faults
            << QStringLiteral("латинская буква «%1» вместо русской").arg(QChar(letterByte));
        codes << QStringLiteral("latin");
        break;
    case Typed::OtherLayout:
    case Typed::OtherLayoutUpper:
        guess.faults << QStringLiteral("буква «%1» набрана в английской раскладке вместо «%2»")
                            .arg(QChar(letterByte))
                            .arg(meant);
        codes << QStringLiteral("layout");
        if (letter->typed == Typed::OtherLayoutUpper) {
            guess.faults << QStringLiteral("и заглавная");
            codes << QStringLiteral("case");
        }
        break;
    }
    if (!rest.empty()) {
        guess.textAfter = std::string(rest);
        guess.faults << QStringLiteral("после %1 в той же строке стоит текст «%2»")
                            .arg(shown, platform::fromCp1251(rest.substr(0, 40)));
        codes << QStringLiteral("text-after");
        certain = false;
    }
    if (guess.faults.isEmpty())
        return std::nullopt;
    codes.removeDuplicates();
    guess.codes = codes.join(QLatin1Char(','));
    guess.certain = certain;
    return guess;
}

} // namespace check
