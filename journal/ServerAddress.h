#pragma once
// Where a PostgreSQL server for the journal is, as the settings name it: a connection URI
// (postgresql://host/db?sslmode=require), libpq's key=value form, or the name of a service in
// pg_service.conf. A password never stands in the settings: libpq takes it from its password
// file (~/.pgpass) or the service file, and a setting that carries one is refused.

#include <QByteArray>
#include <QString>

#include <optional>

namespace journal {

class ServerAddress {
public:
    // The address, or nothing with error saying why in words for the teacher.
    static std::optional<ServerAddress> parse(const QString& setting, QString& error);

    // The connection string that libpq is given (without a password, by construction).
    const QByteArray& connectionString() const { return m_conninfo; }
    // For status texts: user@host:port/database, or the service's name; never a secret.
    QString describe() const { return m_described; }
    // Stable for one setting from one start to the next, safe as a file name.
    QString spoolName() const;
    // The spool name of a setting, also of one that cannot be used now (libpq missing, a
    // password in it): records kept while it is refused wait in the spool that the same
    // setting sends from once it works.
    static QString spoolNameOf(const QString& setting);

private:
    QByteArray m_conninfo;
    QString m_described;
};

} // namespace journal
