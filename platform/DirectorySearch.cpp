#include "platform/DirectorySearch.h"

#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

// A title cut at its bound may end inside a UTF-8 character: that tail must not make a UTF-8
// title look like Windows-1251, so it is dropped when the rest is UTF-8.
void dropCutUtf8Sequence(std::string& line) {
    size_t start = line.size();
    int continuation = 0;
    while (start > 0 && continuation < 3 &&
           (static_cast<unsigned char>(line[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(line[start - 1]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length <= continuation + 1)
        return; // the last character is whole
    if (looksLikeUtf8(std::string_view(line.data(), start - 1)))
        line.resize(start - 1);
}

// A name as a folder on Windows' usual file system orders it: its UTF-16 code units, each in
// upper case by the simple one-to-one mapping (so "ß" stays one unit). A name that is not UTF-8
// is read as Windows-1251, as the rest of the program shows it. The units go to keys high byte
// first, so that the keys' byte order is the units' order.
void appendOrderKey(std::string& keys, std::string_view name) {
    const auto unit = [&keys](char16_t u) {
        keys += char(u >> 8);
        keys += char(u & 0xFF);
    };
    // Most names are ASCII: their key needs no decoding (a folder may hold thousands).
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) {
        size_t at = keys.size();
        keys.resize(at + 2 * name.size());
        for (const char c : name) {
            keys[at++] = '\0';
            keys[at++] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        return;
    }
    const QString text = displayFileName(name);
    for (const QChar c : text)
        unit(c.toUpper().unicode());
}

// Name order on every machine, whatever order the file system keeps: the same folder lists the
// same topics in the same places in every lab. Names equal without regard to case (a Linux
// folder may hold both "a.klt" and "A.klt") stand in the order of their bytes. The keys are made
// once, into one string, and the sort moves only pointers.
void sortByName(std::vector<std::string>& names) {
    std::string keys;
    size_t bytes = 0;
    for (const std::string& name : names)
        bytes += name.size();
    keys.reserve(2 * bytes); // the size of every ASCII name's key
    std::vector<size_t> keyEnds;
    keyEnds.reserve(names.size());
    for (const std::string& name : names) {
        appendOrderKey(keys, name);
        keyEnds.push_back(keys.size());
    }
    struct Keyed {
        std::string_view key;
        std::string* name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (size_t i = 0, begin = 0; i < names.size(); begin = keyEnds[i++])
        keyed.push_back({std::string_view(keys).substr(begin, keyEnds[i] - begin), &names[i]});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int order = a.key.compare(b.key); order != 0)
            return order < 0;
        return *a.name < *b.name;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Keyed& entry : keyed)
        sorted.push_back(std::move(*entry.name));
    names = std::move(sorted);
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

std::vector<std::string> findEntries(const QString& dir, std::string_view pattern, int* openError,
                                     std::vector<std::string>* everyName) {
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
        if (everyName)
            everyName->emplace_back(name);
        if (matchesPattern(name, pattern))
            names.emplace_back(name);
    }
    ::closedir(handle);
    sortByName(names);
    return names;
}

std::string readFirstLine(const std::string& nativePath) {
    // The name is made only for an error box: a scan reads the titles of many files.
    const auto shownName = [&nativePath] {
        return QFileInfo(QFile::decodeName(QByteArray::fromStdString(nativePath))).fileName();
    };
    InputFile file(nativePath);
    if (file.failure() != InputFile::Failure::None)
        file.throwInOutError(shownName());
    // A title is at most kMaxTitleBytes: the rest of a longer first line is never read, so a
    // file of one endless line costs no more than a short one. The bytes go to the stack first,
    // so that the title takes only the room it needs.
    char bytes[kMaxTitleBytes];
    std::size_t size = 0;
    try {
        size = file.read(bytes, sizeof bytes, QString());
    } catch (Exception& error) {
        error.setFileName(shownName());
        throw;
    }
    const char* end = firstLineEnd(bytes, size);
    std::string line(bytes, end ? std::size_t(end - bytes) : size);
    if (!end && size == kMaxTitleBytes)
        dropCutUtf8Sequence(line);
    toCp1251IfUtf8(line);
    return line;
}

std::string readFirstLine(const QString& path) {
    return readFirstLine(nativePath(path));
}

} // namespace platform
