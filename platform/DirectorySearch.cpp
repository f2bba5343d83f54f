#include "platform/DirectorySearch.h"

#include "platform/Errors.h"
#include "platform/TextEncoding.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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

std::vector<std::string> findEntries(const QString& dir, std::string_view pattern) {
    std::vector<std::string> names;
    const QByteArray nativeDir = QFile::encodeName(dir.isEmpty() ? QStringLiteral(".") : dir);
    DIR* handle = ::opendir(nativeDir.constData());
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
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError(EInOutError::codeFromErrno(errno));
    std::string line;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw EInOutError(EInOutError::codeFromErrno(err));
        }
        if (n == 0)
            break;
        if (const char* end = firstLineEnd(buffer, size_t(n))) {
            line.append(buffer, size_t(end - buffer));
            break;
        }
        line.append(buffer, size_t(n));
    }
    ::close(fd);
    toCp1251IfUtf8(line);
    return line;
}

std::string readFirstLine(const QString& path) {
    const QByteArray nativePath = QFile::encodeName(path);
    return readFirstLine(std::string(nativePath.constData(), size_t(nativePath.size())));
}

} // namespace platform
