#pragma once
// File names that come from test files, found on this machine's file system.

#include <QString>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace platform {

// The path, as file-system bytes, of a name from a test file, "\" taken as a folder separator,
// relative to dir. The name is looked up first by its bytes as they stand (a name in
// Windows-1251 unpacked from a Windows archive keeps those bytes on disk), then by its UTF-8 form
// (the name decoded from Windows-1251, as a Linux system stores it); each first exactly, then,
// part by part, as a name in the same folder that differs only in letter case. Returns the
// exact UTF-8 form when nothing is found.
std::string resolveTestFilePath(std::string_view cp1251Name,
                                const QString& dir = QStringLiteral("."));

// The same path as text (for names that are text in any reading, such as "kelto.ref").
QString resolveTestFileName(std::string_view cp1251Name, const QString& dir = QStringLiteral("."));

// The letter-case fallback reads a folder once and answers later look-ups in it from what it
// read: a question without a picture in a big folder without "default.bmp" must not search the
// whole folder again. A folder whose change time has moved since is read again. The program
// forgets what it read at each test start; a tool that checks many files keeps it for its whole
// run. This drops every folder listing read so far; the next fallback reads its folder afresh.
void forgetFolderListings();
// Takes the names of every entry of folder (file-system bytes, as the fallback's look-ups name
// it), read by a caller whose own scan of the folder reads them all anyway, as the listing that
// the fallback would read; state is the folder's stat(2) from before that read, so that a folder
// changed since is read again.
void keepFolderListing(const std::string& folder, const struct stat& state,
                       std::vector<std::string> names);

} // namespace platform
