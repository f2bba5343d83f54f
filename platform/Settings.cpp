/*
 * Gathers the settings into one map, where the first value stored for a key stays, so the order of
 * the steps in load is the order of precedence. Each value keeps its origin and a base folder;
 * find is the one lookup, and text, flag and path interpret what it returns.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace platform {
namespace {

const QString kFileName = QStringLiteral("kelto.conf");

// Adds every key of an INI file that an earlier place has not set.
void addFile(QMap<QString, SettingValue>& values, const QString& file, SettingOrigin origin,
             const QString& baseFolder) {
    // A missing file, or a folder of that name, simply adds no keys.
    if (!QFileInfo(file).isFile())
        return;
    QSettings ini(file, QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) {
        if (values.contains(key))
            continue;
        // An INI value with a comma reads as a list; the setting is the text as written.
        const QVariant value = ini.value(key);
        // A line x,y arrives as the list "x" and "y" and is joined back to "x,y".
        const QString text = value.typeId() == QMetaType::QStringList
                                 ? value.toStringList().join(u',')
                                 : value.toString();
        values.insert(key, SettingValue{text, origin, baseFolder});
    }
}

} // namespace

QString Settings::userFile() {
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset, so the file's place never depends on the working
    // folder.
    if (home.isEmpty() || QDir::isRelativePath(home))
        home = QDir::homePath() + QStringLiteral("/.config");
    return home + QStringLiteral("/kelto/") + kFileName;
}

QStringList Settings::systemFiles() {
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    dirs.removeIf([](const QString& dir) { return QDir::isRelativePath(dir); });
    // Tested after the relative entries are gone, so a variable holding nothing else also gets the
    // default.
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    QStringList files;
    for (const QString& dir : dirs)
        files << dir + QStringLiteral("/kelto/") + kFileName;
    return files;
}

Settings Settings::load(const QString& testFolder, const QMap<QString, QString>& commandLine) {
    Settings settings;
    const QString working = QDir::currentPath();
    for (auto it = commandLine.begin(); it != commandLine.end(); ++it)
        settings.m_values.insert(it.key(),
                                 SettingValue{it.value(), SettingOrigin::CommandLine, working});
    // Made absolute now, so that paths from kelto.ini still resolve if the working folder changes
    // later.
    const QString folder = QDir(testFolder.isEmpty() ? working : testFolder).absolutePath();
    addFile(settings.m_values, folder + QStringLiteral("/kelto.ini"), SettingOrigin::TestFolder,
            folder);
    addFile(settings.m_values, userFile(), SettingOrigin::User, working);
    // XDG_CONFIG_DIRS lists the system's folders, the most important first.
    for (const QString& file : systemFiles())
        addFile(settings.m_values, file, SettingOrigin::System, working);
    return settings;
}

std::optional<SettingValue> Settings::find(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

QString Settings::text(const QString& key, const QString& fallback) const {
    const auto found = find(key);
    // A key set to an empty text counts as found: the result is then empty, not the fallback.
    return found ? found->value : fallback;
}

bool Settings::flag(const QString& key, bool fallback) const {
    const auto found = find(key);
    if (!found)
        return fallback;
    const QString value = found->value.trimmed().toLower();
    if (value == u"true" || value == u"yes" || value == u"on" || value == u"1")
        return true;
    if (value == u"false" || value == u"no" || value == u"off" || value == u"0")
        return false;
    // A word outside both lists, such as "maybe", is treated like a missing key.
    return fallback;
}

QString Settings::path(const QString& key) const {
    const auto found = find(key);
    if (!found || found->value.isEmpty())
        return {};
    QString value = found->value;
    // Only a leading "~/" means the home folder; "~" alone or "~name" stays an ordinary relative
    // name. mid(1) keeps the slash.
    if (value.startsWith(QStringLiteral("~/")))
        value = QDir::homePath() + value.mid(1);
    // An absolute value ignores the base folder. With the base /a/tests, "../logs" becomes
    // /a/logs.
    return QDir::cleanPath(QDir(found->baseFolder).absoluteFilePath(value));
}

QString describeOrigin(SettingOrigin origin) {
    switch (origin) {
    case SettingOrigin::CommandLine:
        return QStringLiteral("командная строка");
    case SettingOrigin::TestFolder:
        return QStringLiteral("kelto.ini в папке тестов");
    // The one origin named by its actual path, which follows the environment at the time of the
    // call.
    case SettingOrigin::User:
        return Settings::userFile();
    case SettingOrigin::System:
        return QStringLiteral("системный kelto.conf");
    }
    return {};
}

} // namespace platform
