#pragma once
// A line that the author most likely meant as a marker but that the program reads as text: the
// letter typed in Latin (a look-alike, or the key of the other keyboard layout), in upper case,
// blanks beside it, text after it, a backslash missing, slashes instead of backslashes.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

namespace check {

struct MarkerGuess {
    std::string_view marker; // the marker meant (quiz::kQuestionMarker, ...)
    QStringList faults;      // what is wrong with the line, in words
    QString codes;           // the faults' short names, for scripts ("latin,blank")
    bool certain = false;    // the line can be replaced by the marker without asking
    std::string textAfter;   // text after the marker on the same line, when there is some
};

// The guess for line (Windows-1251 bytes); next is the line after it, which tells a picture
// marker from a question marker where one letter may stand for either.
std::optional<MarkerGuess> guessMarker(std::string_view line, std::string_view next);

// The marker's letter in Windows-1251, for messages ("\в\").
QString shownMarker(std::string_view marker);

// A line is one of the four markers.
bool isMarkerLine(std::string_view line);

// A line that looks like a picture's file name ("volga.bmp").
bool looksLikePictureName(std::string_view line);

} // namespace check
