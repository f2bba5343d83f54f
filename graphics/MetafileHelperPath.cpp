#include "graphics/MetafileHelperPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The helper's folder relative to the executable's folder in an installed tree; the build sets
// it from its install directories.
#ifndef KELTO_HELPER_FROM_BINDIR
#define KELTO_HELPER_FROM_BINDIR "../libexec/kelto"
#endif

namespace platform {

namespace {
QString& helperOverride() {
    static QString path;
    return path;
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
} // namespace

void setMetafileHelperPath(const QString& path) {
    helperOverride() = path;
}

QString executableDir() {
    return QCoreApplication::instance()
               ? QCoreApplication::applicationDirPath()
               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString metafileHelperPath() {
    if (!helperOverride().isEmpty())
        return helperOverride();
    const QDir dir(executableDir());
    const QString name = QStringLiteral("kelto-metafile");
    const QString installed =
        QDir::cleanPath(dir.filePath(QStringLiteral(KELTO_HELPER_FROM_BINDIR "/") + name));
    if (isExecutableFile(installed))
        return installed;
    return dir.filePath(name);
}

} // namespace platform
