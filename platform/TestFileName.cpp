#include "platform/TestFileName.h"

#include "platform/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <dirent.h>
#include <mutex>
#include <sys/stat.h>

namespace platform {
namespace {

// Each folder read so far: its entries by their case-folded names, and the folder's identity and
// change time when it was read, so that a folder changed since is read again.
struct Listing {
    QHash<QString, QString> entries;
    struct stat seen {};
};

bool sameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct Listings {
    std::mutex lock;
    QHash<QString, Listing> byFolder;
};

Listings& listings() {
    static Listings all;
    return all;
}

// One pass of readdir: a big folder costs its names, nothing per entry.
Listing readListing(const QString& folder, const struct stat& state) {
    Listing listing;
    listing.seen = state;
    DIR* handle = ::opendir(QFile::encodeName(folder).constData());
    if (!handle)
        return listing;
    while (const dirent* entry = ::readdir(handle)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        const QString name = QFile::decodeName(raw);
        // Of names equal apart from case, the first in sorted order is kept, so that the choice
        // does not depend on the file system's order.
        const QString folded = name.toCaseFolded();
        const auto it = listing.entries.find(folded);
        if (it == listing.entries.end())
            listing.entries.insert(folded, name);
        else if (QString::compare(name, *it) < 0)
            *it = name;
    }
    ::closedir(handle);
    return listing;
}

// The entry of folder whose name equals name apart from letter case; empty when there is none.
QString sameNameAnyCase(const QString& folder, const QString& name) {
    struct stat state {};
    if (::stat(QFile::encodeName(folder).constData(), &state) != 0 || !S_ISDIR(state.st_mode))
        return {};
    Listings& all = listings();
    const std::lock_guard<std::mutex> hold(all.lock);
    auto it = all.byFolder.find(folder);
    if (it == all.byFolder.end() || !sameState(it->seen, state))
        it = all.byFolder.insert(folder, readListing(folder, state));
    return it->entries.value(name.toCaseFolded());
}

} // namespace

void forgetFolderListings() {
    Listings& all = listings();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.byFolder.clear();
}

QString resolveTestFileName(std::string_view cp1251Name, const QString& dir) {
    QString name = fromCp1251(cp1251Name);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString exact = QDir::isAbsolutePath(name) ? name : QDir(dir).filePath(name);
    if (name.isEmpty() || QFileInfo::exists(exact))
        return exact;

    // Tests written on Windows do not care about letter case; look each missing part up in its
    // folder, so "Pics\River.BMP" finds pics/river.bmp.
    const bool absolute = QDir::isAbsolutePath(name);
    QString path = absolute ? QStringLiteral("/") : dir;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString next = QDir(path).filePath(part);
        if (!QFileInfo::exists(next)) {
            const QString found = (part == QLatin1String(".") || part == QLatin1String(".."))
                                      ? QString()
                                      : sameNameAnyCase(path, part);
            if (found.isEmpty())
                return exact;
            next = QDir(path).filePath(found);
        }
        path = next;
    }
    return path;
}

} // namespace platform
