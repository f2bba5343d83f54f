#include "platform/TestFileName.h"

#include "platform/Cp1251.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <optional>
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

bool isAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
}

// The name's case-folded text in that reading, as UTF-8: the key by which names equal apart from
// letter case meet. An ASCII name reads the same both ways and folds to its lower case, which a
// big folder of such names needs to find without a decoding per name.
std::string foldedKey(Reading reading, std::string_view name) {
    if (isAscii(name)) {
        std::string key(name);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return key;
    }
    return foldedIn(reading, name).toStdString();
}

using FoldedNames = std::unordered_map<std::string, std::string>;

// Each folder read so far: its entries (their bytes), those by their case-folded names in either
// reading, and the folder's identity and change time when it was read, so that a folder changed
// since is read again. The UTF-8 reading is made only when a name asks for it: most names in
// test files are ASCII or Windows-1251.
struct Listing {
    std::vector<std::string> entries;
    std::optional<FoldedNames> byCp1251;
    std::optional<FoldedNames> byUtf8; // names that are UTF-8 only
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
    // Never destroyed: at a tool's exit it would free a big folder's names one by one.
    static Listings* const all = new Listings;
    return *all;
}

// Of names equal apart from case, the first in byte order is kept, so that the choice does not
// depend on the file system's order.
void keepFirst(FoldedNames& names, std::string folded, const std::string& name) {
    const auto [it, added] = names.try_emplace(std::move(folded), name);
    if (!added && name < it->second)
        it->second = name;
}

// The listing's names by their folded names in that reading.
const FoldedNames& foldedNames(Listing& listing, Reading reading) {
    std::optional<FoldedNames>& names =
        reading == Reading::Cp1251 ? listing.byCp1251 : listing.byUtf8;
    if (!names) {
        names.emplace();
        names->reserve(listing.entries.size());
        for (const std::string& name : listing.entries)
            if (reading == Reading::Cp1251 || isValidUtf8(name))
                keepFirst(*names, foldedKey(reading, name), name);
    }
    return *names;
}

// One pass of readdir: a big folder costs its names, nothing per entry.
Listing readListing(const std::string& folder, const struct stat& state) {
    Listing listing;
    listing.seen = state;
    DIR* handle = ::opendir(folder.c_str());
    if (!handle)
        return listing;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            listing.entries.emplace_back(name);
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
    const FoldedNames& names = foldedNames(it->second, reading);
    const auto found = names.find(foldedKey(reading, part));
    return found == names.end() ? std::string() : found->second;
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

void keepFolderListing(const std::string& folder, const struct stat& state,
                       std::vector<std::string> names) {
    Listing listing;
    listing.entries = std::move(names);
    listing.seen = state;
    Listings& all = listings();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.byFolder.insert_or_assign(folder, std::move(listing));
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
