#include "journal/ServerAddress.h"

#include "journal/LibPq.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>

namespace journal {
namespace {

// The options of a connection string as libpq reads them; nothing when it cannot.
std::optional<QMap<QByteArray, QString>> options(const QByteArray& conninfo, QString& error) {
    if (!libPq()) {
        error = libPqMissing();
        return std::nullopt;
    }
    char* message = nullptr;
    PQconninfoOption* parsed = libPq()->PQconninfoParse(conninfo.constData(), &message);
    if (!parsed) {
        error = message ? QString::fromUtf8(message).trimmed() : QStringLiteral("нет памяти");
        libPq()->PQfreemem(message);
        return std::nullopt;
    }
    QMap<QByteArray, QString> values;
    for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (option->val && *option->val)
            values.insert(option->keyword, QString::fromUtf8(option->val));
    }
    libPq()->PQconninfoFree(parsed);
    return values;
}

// The connection string of a setting: a URI or key=value as it stands, a bare word as a service
// of pg_service.conf; empty when it is neither.
QByteArray connectionStringOf(const QString& text) {
    static const QRegularExpression serviceName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (text.startsWith(QStringLiteral("postgresql://")) ||
        text.startsWith(QStringLiteral("postgres://")) || text.contains(u'='))
        return text.toUtf8();
    if (serviceName.match(text).hasMatch())
        return "service=" + text.toUtf8();
    return {};
}

QString spoolNameOfConnection(const QByteArray& conninfo) {
    const QByteArray digest = QCryptographicHash::hash(conninfo, QCryptographicHash::Sha256);
    return QStringLiteral("server-") + QString::fromLatin1(digest.toHex().left(16));
}

} // namespace

QString ServerAddress::spoolNameOf(const QString& setting) {
    const QString text = setting.trimmed();
    const QByteArray conninfo = connectionStringOf(text);
    return spoolNameOfConnection(conninfo.isEmpty() ? text.toUtf8() : conninfo);
}

std::optional<ServerAddress> ServerAddress::parse(const QString& setting, QString& error) {
    const QString text = setting.trimmed();
    if (text.isEmpty()) {
        error = QStringLiteral("адрес сервера не задан");
        return std::nullopt;
    }
    const QByteArray conninfo = connectionStringOf(text);
    if (conninfo.isEmpty()) {
        error = QStringLiteral("«%1» — не адрес сервера (postgresql://...) и не имя службы "
                               "из pg_service.conf")
                    .arg(text);
        return std::nullopt;
    }
    QString why;
    const auto values = options(conninfo, why);
    if (!values) {
        error = QStringLiteral("адрес сервера не разобран: %1").arg(why);
        return std::nullopt;
    }
    if (values->contains("password")) {
        // The settings are read by every program of the login and often lie in a shared test
        // folder: a password there would be in the clear for all of them.
        error = QStringLiteral("пароль в адресе сервера не принимается: храните его в файле "
                               "паролей PostgreSQL (~/.pgpass) или в файле служб "
                               "(pg_service.conf)");
        return std::nullopt;
    }
    ServerAddress address;
    address.m_conninfo = conninfo;
    if (values->contains("service") && !values->contains("host")) {
        address.m_described = QStringLiteral("служба %1").arg(values->value("service"));
    } else {
        QString described;
        if (values->contains("user"))
            described = values->value("user") + u'@';
        described += values->value("host", QStringLiteral("localhost"));
        if (values->contains("port"))
            described += u':' + values->value("port");
        if (values->contains("dbname"))
            described += u'/' + values->value("dbname");
        address.m_described = described;
    }
    return address;
}

QString ServerAddress::spoolName() const {
    return spoolNameOfConnection(m_conninfo);
}

} // namespace journal
