#include "platform/TestFileName.h"

#include "platform/Cp1251.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

// The two readings of a name in which a letter-case fallback compares it.
enum class Reading { Cp1251, Utf8 };

QString foldedIn(Reading reading, std::string_view name) {
    if (reading == Reading::Cp1251)
        return fromCp1251(name).toCaseFolded();
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded();
}

// Each folder read so far: its entries (their bytes) by their case-folded names in either
// reading, and the folder's identity and change time when it was read, so that a folder changed
// since is read again.
struct Listing {
    QHash<QString, std::string> byCp1251;
    QHash<QString, std::string> byUtf8; // names that are UTF-8 only
    struct stat seen {};
};

bool sameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct Listings {
    std::mutex lock;
    std::unordered_map<std::string, Listing> byFolder;
};

Listings& listings() {
    static Listings all;
    return all;
}

// Of names equal apart from case, the first in byte order is kept, so that the choice does not
// depend on the file system's order.
void keepFirst(QHash<QString, std::string>& names, const QString& folded, const std::string& name) {
    const auto it = names.find(folded);
    if (it == names.end())
        names.insert(folded, name);
    else if (name < *it)
        *it = name;
}

// One pass of readdir: a big folder costs its names, nothing per entry.
Listing readListing(const std::string& folder, const struct stat& state) {
    Listing listing;
    listing.seen = state;
    DIR* handle = ::opendir(folder.c_str());
    if (!handle)
        return listing;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        keepFirst(listing.byCp1251, foldedIn(Reading::Cp1251, name), name);
        if (isValidUtf8(name))
            keepFirst(listing.byUtf8, foldedIn(Reading::Utf8, name), name);
    }
    ::closedir(handle);
    return listing;
}

// The entry of folder whose name equals part apart from letter case, in that reading; empty
// when there is none.
std::string sameNameAnyCase(const std::string& folder, std::string_view part, Reading reading) {
    struct stat state {};
    if (::stat(folder.c_str(), &state) != 0 || !S_ISDIR(state.st_mode))
        return {};
    Listings& all = listings();
    const std::lock_guard<std::mutex> hold(all.lock);
    auto it = all.byFolder.find(folder);
    if (it == all.byFolder.end() || !sameState(it->second.seen, state))
        it = all.byFolder.insert_or_assign(folder, readListing(folder, state)).first;
    const QHash<QString, std::string>& names =
        reading == Reading::Cp1251 ? it->second.byCp1251 : it->second.byUtf8;
    return names.value(foldedIn(reading, part));
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string joined(const std::string& folder, std::string_view part) {
    if (folder.empty())
        return std::string(part);
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += part;
    return path;
}

// The path of name (bytes in one reading, "/" as separator) under dir: exactly, or with each
// missing part found in its folder apart from letter case; empty when neither is there.
std::string lookUp(const std::string& name, const std::string& dir, Reading reading) {
    const bool absolute = !name.empty() && name.front() == '/';
    const std::string exact = absolute ? name : joined(dir, name);
    if (exists(exact))
        return exact;
    // Tests written on Windows do not care about letter case; look each missing part up in its
    // folder, so "Pics\River.BMP" finds pics/river.bmp.
    std::string path = absolute ? std::string("/") : dir;
    for (size_t from = 0; from <= name.size();) {
        size_t to = name.find('/', from);
        if (to == std::string::npos)
            to = name.size();
        const std::string_view part(name.data() + from, to - from);
        from = to + 1;
        if (part.empty())
            continue;
        std::string next = joined(path, part);
        if (!exists(next)) {
            const std::string found =
                part == "." || part == ".." ? std::string() : sameNameAnyCase(path, part, reading);
            if (found.empty())
                return {};
            next = joined(path, found);
        }
        path = std::move(next);
    }
    return path;
}

} // namespace

void forgetFolderListings() {
    Listings& all = listings();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.byFolder.clear();
}

std::string resolveTestFilePath(std::string_view cp1251Name, const QString& dir) {
    const std::string folder = nativePath(dir);
    std::string asBytes(cp1251Name);
    for (char& c : asBytes)
        if (c == '\\')
            c = '/';
    const QByteArray utf8 = fromCp1251(asBytes).toUtf8();
    const std::string asUtf8(utf8.constData(), size_t(utf8.size()));
    const auto exactUtf8 = [&] {
        return !asUtf8.empty() && asUtf8.front() == '/' ? asUtf8 : joined(folder, asUtf8);
    };
    if (asBytes.empty())
        return exactUtf8();
    if (std::string found = lookUp(asBytes, folder, Reading::Cp1251); !found.empty())
        return found;
    if (asUtf8 != asBytes)
        if (std::string found = lookUp(asUtf8, folder, Reading::Utf8); !found.empty())
            return found;
    return exactUtf8();
}

QString resolveTestFileName(std::string_view cp1251Name, const QString& dir) {
    const std::string path = resolveTestFilePath(cp1251Name, dir);
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

} // namespace platform
