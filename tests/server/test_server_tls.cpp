// TLS to the school's server, as docs/journal.md recommends it: a server with a certificate on
// 127.0.0.1 takes the records over an encrypted connection with sslmode=require, and with
// verify-full when the client trusts its certificate; a client that asks for TLS from a server
// that offers none, or trusts another certificate, sends nothing and says why.

#include "AttemptLines.h"
#include "PgServer.h"
#include "StallingProxy.h"

#include "journal/ServerAddress.h"
#include "journal/ServerDestination.h"
#include "journal/ServerSchema.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

journal::ServerAddress address(const QString& uri) {
    QString error;
    const auto parsed = journal::ServerAddress::parse(uri, error);
    if (!parsed)
        qFatal("%s: %s", qPrintable(uri), qPrintable(error));
    return *parsed;
}

// A TCP port on 127.0.0.1 that nothing listens on now.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace

class ServerTlsTest : public QObject {
    Q_OBJECT

    PgServer m_server{freePort()};
    int m_next = 0;

    QString tcpUri(const QString& options) const {
        return QStringLiteral("postgresql://lab@localhost:%1/kelto?passfile=%2&%3")
            .arg(m_server.port())
            .arg(m_server.passFile(), options);
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_server.init(), qPrintable(m_server.log()));
        QVERIFY(m_server.writePasswords({{"lab", "lab-secret"}}));
        QString error;
        QVERIFY2(journal::initServer(address(m_server.uri("postgres")), error), qPrintable(error));
        QFile roles(QStringLiteral(KELTO_SOURCE_DIR "/dist/postgresql/roles.sql"));
        QVERIFY(roles.open(QIODevice::ReadOnly));
        QVERIFY2(m_server.exec(roles.readAll().constData()), qPrintable(m_server.log()));
        QVERIFY2(m_server.exec("CREATE ROLE lab LOGIN PASSWORD 'lab-secret' IN ROLE kelto_learner"),
                 qPrintable(m_server.log()));
    }

    void encrypted_data() {
        QTest::addColumn<QString>("options");
        QTest::newRow("require") << "sslmode=require";
        QTest::newRow("verify-full") << "sslmode=verify-full&sslrootcert=" + m_server.certificate();
    }
    void encrypted() {
        QFETCH(QString, options);
        journal::ServerDestination destination(address(tcpUri(options)));
        const auto lines = attemptlines::attempt(attemptlines::attemptId(++m_next, 0x7150), 2, true,
                                                 QDateTime::currentDateTimeUtc());
        QString error;
        QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        QCOMPARE(destination.lastAdded(), 4);
        // The destination keeps its connection: the server says how it came.
        QCOMPARE(m_server.value("SELECT bool_and(s.ssl) || ' ' || count(*) FROM pg_stat_ssl s "
                                "JOIN pg_stat_activity a USING (pid) "
                                "WHERE a.application_name = 'kelto'"),
                 QStringLiteral("true 1"));
    }

    void refused_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("plain"); // through a server that offers no TLS
        QTest::addColumn<QString>("why");
        QTest::newRow("TLS asked of a server without it")
            << "sslmode=require" << true << "server does not support SSL";
        // other-ca.crt: a certificate for "localhost" made once for this case, its key thrown
        // away.
        QTest::newRow("another certificate trusted")
            << "sslmode=verify-full&sslrootcert=" KELTO_SOURCE_DIR "/tests/server/other-ca.crt"
            << false << "certificate verify failed";
    }
    void refused() {
        QFETCH(QString, options);
        QFETCH(bool, plain);
        QFETCH(QString, why);
        // The proxy reaches the server on its Unix socket, where the server speaks no TLS.
        StallingProxy proxy(m_server.socketDir() +
                            QStringLiteral("/.s.PGSQL.%1").arg(m_server.port()));
        QString uri = tcpUri(options);
        if (plain)
            uri.replace(QStringLiteral(":%1/").arg(m_server.port()),
                        QStringLiteral(":%1/").arg(proxy.port()));
        journal::ServerDestination destination(address(uri));
        QString error;
        QVERIFY(
            !destination.deliver(attemptlines::attempt(attemptlines::attemptId(++m_next, 0x7150), 1,
                                                       false, QDateTime::currentDateTimeUtc()),
                                 error));
        QVERIFY2(error.contains(why), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(ServerTlsTest)
#include "test_server_tls.moc"
