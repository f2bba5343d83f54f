#pragma once
// What the program makes of one test file when a learner picks it: its menu title, the parse,
// the start of the test, and the author's notes.

#include "check/Warnings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace check {

// A question as stored, in Windows-1251 bytes (made into text only when it is written out).
struct QuestionReport {
    std::vector<std::string> text;
    std::vector<std::string> answers;
    std::string picture;
};

struct FileReport {
    QString file;                 // as named on the command line or in the folder
    std::string nativePath;       // the same name's bytes, as the system gave them
    std::optional<QString> title; // the menu's title; none when the scan cannot read the entry
    std::optional<int> count;     // none when the parse did not reach the key line
    std::optional<QString> key;   // the key line, likewise
    std::optional<std::vector<QuestionReport>> questions; // none when the test would not start
    std::optional<QString> error;                         // the error box's text
    QStringList warnings;

    // For the readable report (not in the JSON line): each problem with its line and advice,
    // the explanation of the error first.
    std::vector<Note> notes;
    // The forms of the note among them that a folder says once (see saysOncePerFolder).
    std::optional<OncePerFolder> oncePerFolder;

    bool starts() const { return !error.has_value(); }
    // The learner can take the test from start to end without an error box.
    bool clean() const;
};

// Checks the file at nativePath (file-system bytes, relative to the working directory); file is
// the name to report. A title already
// read by the topic scan is passed in, so the file is read the way the menu read it. testDir is
// the folder in which the program would run (pictures are looked up there). Never throws: even
// a failed allocation becomes the file's error.
FileReport checkFile(const QString& file, const std::string& nativePath,
                     std::optional<std::string> scannedTitle = std::nullopt,
                     const QString& testDir = {});

// What a folder's first report says in full and the later ones point back to (default.bmp
// missing, see OncePerFolder): whether a report has such a note, and putting it in one form or
// the other. The note is made in full; which report comes first is known only in the order of
// the output (tellDefaultPictureOnce).
bool saysOncePerFolder(const FileReport& report);
void sayOncePerFolder(FileReport& report, bool inFull);

// A report for an entry that the topic scan could not read.
FileReport unreadableEntry(const QString& file, const QString& message);

// The error of a check that ran out of memory.
QString outOfMemoryMessage(); // "Out of memory"

} // namespace check
