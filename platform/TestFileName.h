#pragma once
// File names that come from test files, found on this machine's file system.

#include <QString>
#include <string_view>

namespace platform {

// The path of a name from a test file: decoded from Windows-1251, "\" taken as a folder
// separator, relative to dir, and, when the exact name does not exist, a name in the same folder
// that differs only in letter case. Returns the exact path when nothing better is found.
QString resolveTestFileName(std::string_view cp1251Name, const QString& dir = QStringLiteral("."));

// The letter-case fallback reads a folder once and answers later look-ups in it from what it
// read: a question without a picture in a big folder without "default.bmp" must not search the
// whole folder again. A folder whose change time has moved since is read again. The program
// forgets what it read at each test start; a tool that checks many files keeps it for its whole
// run. This drops every folder listing read so far; the next fallback reads its folder afresh.
void forgetFolderListings();

} // namespace platform
