#pragma once
// The file-search and first-line services of the topic menu: which entries of a folder match a
// name pattern, and the first line of a text file. Both work on file-system bytes.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when name matches pattern ('*' any run of bytes, '?' one byte), ASCII letters compared
// without regard to case.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The names (without folder) of every entry of dir that matches pattern, of any kind (files,
// folders, links), in name order without regard to case, as Windows' usual file system lists a
// folder: by their UTF-16 code units in upper case, a name that is not UTF-8 by its
// Windows-1251 reading; names that differ only in case by their bytes.
// A folder that cannot be read gives no entries, and its errno in *openError when given (0
// when it could be read). everyName, when given, receives the names of all entries but "." and
// "..", in the order read, for a caller that would otherwise read the folder a second time.
std::vector<std::string> findEntries(const QString& dir, std::string_view pattern,
                                     int* openError = nullptr,
                                     std::vector<std::string>* everyName = nullptr);

// The bytes of the file's first line: from the start up to, not including, the first CR, LF,
// byte 26 or NUL, or the end of the file; a line that is UTF-8 by the rule of TextEncoding.h is
// turned into Windows-1251. Throws EInOutError (codes of
// EInOutError::codeFromErrno) when the entry cannot be opened or read, so a folder gives
// "File access denied".
std::string readFirstLine(const std::string& nativePath);
std::string readFirstLine(const QString& path);

} // namespace platform
