#include "platform/Cp1251.h"
#include "platform/Picture.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {
namespace {

// The entry of folder whose name equals name apart from letter case; empty when there is none.
// Names are compared in sorted order so that the choice does not depend on the file system.
QString sameNameAnyCase(const QString& folder, const QString& name) {
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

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
