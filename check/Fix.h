#pragma once
// kelto-check --fix: a corrected copy of a test file beside it (NAME.fixed.klt), in
// Windows-1251 with CR LF line ends, its marker lines repaired where what was meant is certain
// (a look-alike or other-layout letter, upper case, blanks beside the marker). The original is
// never changed, and no other line is touched.

#include <QByteArray>
#include <QString>
#include <string>

namespace check {

struct FixOutcome {
    QByteArray report;          // each change with its line, for the terminal
    bool failed = false;        // the file could not be read, or the copy not written
    bool leftForAuthor = false; // some lines need a person's decision
};

// The copy's name for a test file's name: "a.klt" gives "a.fixed.klt".
std::string fixedName(const std::string& nativePath);

FixOutcome fixFile(const std::string& nativePath, const QString& shownName);

} // namespace check
