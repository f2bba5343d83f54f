#include "journal/ServerAddress.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>

#include <libpq-fe.h>

namespace journal {
namespace {

// The options of a connection string as libpq reads them; nothing when it cannot.
std::optional<QMap<QByteArray, QString>> options(const QByteArray& conninfo, QString& error) {
    char* message = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.constData(), &message);
    if (!parsed) {
        error = message ? QString::fromUtf8(message).trimmed() : QStringLiteral("нет памяти");
        PQfreemem(message);
        return std::nullopt;
    }
    QMap<QByteArray, QString> values;
    for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (option->val && *option->val)
            values.insert(option->keyword, QString::fromUtf8(option->val));
    }
    PQconninfoFree(parsed);
    return values;
}

} // namespace

std::optional<ServerAddress> ServerAddress::parse(const QString& setting, QString& error) {
    const QString text = setting.trimmed();
    if (text.isEmpty()) {
        error = QStringLiteral("адрес сервера не задан");
        return std::nullopt;
    }
    QByteArray conninfo;
    static const QRegularExpression serviceName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (text.startsWith(QStringLiteral("postgresql://")) ||
        text.startsWith(QStringLiteral("postgres://")) || text.contains(u'=')) {
        conninfo = text.toUtf8();
    } else if (serviceName.match(text).hasMatch()) {
        conninfo = "service=" + text.toUtf8();
    } else {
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
    const QByteArray digest = QCryptographicHash::hash(m_conninfo, QCryptographicHash::Sha256);
    return QStringLiteral("server-") + QString::fromLatin1(digest.toHex().left(16));
}

} // namespace journal
