#pragma once
// The settings of every program of the package, read from four places in a fixed order: the
// command line, kelto.ini in the test folder, the user's kelto.conf, the system's kelto.conf.
// The first place that sets a key wins. Only reads; the last folder chosen, which the program
// keeps in the user's file, is written elsewhere.

#include <QMap>
#include <QString>

#include <optional>

namespace platform {

// Where a setting's value came from, for status texts and messages.
enum class SettingOrigin { CommandLine, TestFolder, User, System };

struct SettingValue {
    QString value;
    SettingOrigin origin = SettingOrigin::System;
    // The folder that a relative path in this value is taken against: the test folder for
    // kelto.ini, the working folder otherwise.
    QString baseFolder;
};

class Settings {
public:
    // Keys are "group/name" ("journal/folder"). commandLine holds what options set.
    static Settings load(const QString& testFolder, const QMap<QString, QString>& commandLine = {});

    std::optional<SettingValue> find(const QString& key) const;
    // The value, or fallback when no place sets the key.
    QString text(const QString& key, const QString& fallback = {}) const;
    // true/false, yes/no, on/off, 1/0 in any letter case; fallback otherwise.
    bool flag(const QString& key, bool fallback = false) const;
    // A path value made absolute against the folder of the place that set it; empty stays empty.
    QString path(const QString& key) const;

    // The files read, for status texts: the user's and the system's kelto.conf.
    static QString userFile();
    static QStringList systemFiles();

private:
    QMap<QString, SettingValue> m_values;
};

// How an origin is named in status texts ("командная строка", "kelto.ini", ...).
QString describeOrigin(SettingOrigin origin);

} // namespace platform
