#include "platform/DirectorySearch.h"

#include "platform/Errors.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>

namespace platform {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The first byte that ends a title line, or nullptr.
const char* firstLineEnd(const char* begin, size_t size) {
    for (const char* p = begin; p != begin + size; ++p) {
        const char c = *p;
        if (c == '\r' || c == '\n' || c == '\x1a' || c == '\0')
            return p;
    }
    return nullptr;
}

} // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // Greedy match with one back-track point: the classic linear wildcard algorithm.
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> findEntries(const QString& dir, std::string_view pattern, int* openError) {
    std::vector<std::string> names;
    const QByteArray nativeDir = QFile::encodeName(dir.isEmpty() ? QStringLiteral(".") : dir);
    DIR* handle = ::opendir(nativeDir.constData());
    if (openError)
        *openError = handle ? 0 : errno;
    if (!handle)
        return names;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (matchesPattern(name, pattern))
            names.emplace_back(name);
    }
    ::closedir(handle);
    return names;
}

std::string readFirstLine(const std::string& nativePath) {
    const QString shownName =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(nativePath))).fileName();
    InputFile file(nativePath);
    file.throwInOutError(shownName);
    // A title is at most kMaxTitleBytes: the rest of a longer first line is never read, so a
    // file of one endless line costs no more than a short one.
    std::string line(kMaxTitleBytes, '\0');
    line.resize(file.read(line.data(), line.size(), shownName));
    if (const char* end = firstLineEnd(line.data(), line.size()))
        line.resize(size_t(end - line.data()));
    return line;
}

std::string readFirstLine(const QString& path) {
    return readFirstLine(nativePath(path));
}

} // namespace platform
