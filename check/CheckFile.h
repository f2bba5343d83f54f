#pragma once
// What the program makes of one test file when a learner picks it: its menu title, the parse,
// the start of the test, and the author's warnings.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace check {

struct QuestionReport {
    QStringList text;
    QStringList answers;
    QString picture;
};

struct FileReport {
    QString file;                 // as named on the command line or in the folder
    std::optional<QString> title; // the menu's title; none when the scan cannot read the entry
    std::optional<int> count;     // none when the parse did not reach the key line
    std::optional<QString> key;   // the key line, likewise
    std::optional<std::vector<QuestionReport>> questions; // none when the test would not start
    std::optional<QString> error;                         // the error box's text
    QStringList warnings;

    bool starts() const { return !error.has_value(); }
};

// Checks the file at nativePath (file-system bytes); file is the name to report. A title already
// read by the topic scan is passed in, so the file is read the way the menu read it.
FileReport checkFile(const QString& file, const std::string& nativePath,
                     std::optional<std::string> scannedTitle = std::nullopt);

// A report for an entry that the topic scan could not read.
FileReport unreadableEntry(const QString& file, const QString& message);

} // namespace check
