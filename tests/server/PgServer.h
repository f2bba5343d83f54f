#pragma once
// A real PostgreSQL 15 server for tests, started in a temporary folder and reached only on a
// Unix socket there: initdb, then pg_ctl. The server refuses to run as root, and CI runs as
// root: then the folder belongs to nobody and the server's programs run as nobody through
// setpriv. The superuser "postgres" logs in without a password on the socket; every other role
// with its password (scram-sha-256), which the tests keep in a password file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PgServer {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
    static constexpr int kPort = 5432; // only names the socket file in the private folder

    PgServer()
        : m_dir(QDir::tempPath() + QStringLiteral("/kelto-pg-XXXXXX")) {}
    // A server that also takes TLS connections on 127.0.0.1 at tcpPort (its socket file is
    // named by that port then), with a certificate for "localhost" made for it: certificate()
    // is the file a client trusts it by.
    PgServer(int tcpPort)
        : PgServer() {
        m_port = tcpPort;
        m_tls = true;
    }
    ~PgServer() {
        if (m_running)
            pgctl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")});
    }

    // initdb, start, and a database "kelto"; false (with the reason in log()) when it fails.
    bool init() {
        if (!QFile::exists(QString::fromLatin1(kBin) + QStringLiteral("initdb"))) {
            m_log = QStringLiteral("PostgreSQL 15 is not installed (Debian: postgresql-15)");
            return false;
        }
        if (!m_dir.isValid())
            return false;
        if (geteuid() == 0 && chown(m_dir.path().toLocal8Bit().constData(), 65534, 65534) != 0)
            return false;
        if (!runAsServer(QStringLiteral("initdb"),
                         {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"),
                          QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                          QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                          QStringLiteral("--auth-local=scram-sha-256")}))
            return false;
        QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        hba.write("local all postgres trust\nlocal all all scram-sha-256\n");
        if (m_tls) {
            hba.write("hostssl all all 127.0.0.1/32 scram-sha-256\n");
            if (!makeCertificate())
                return false;
        }
        hba.close();
        if (!start())
            return false;
        return Connection(conninfo("postgres", "postgres"))
            .exec("CREATE DATABASE kelto")
            .has_value();
    }

    bool start() {
        QString options = QStringLiteral("-c unix_socket_directories=%1 -p %2 "
                                         "-c max_connections=200 ")
                              .arg(socketDir())
                              .arg(m_port);
        options += m_tls ? QStringLiteral("-c listen_addresses=127.0.0.1 -c ssl=on "
                                          "-c ssl_cert_file=%1 -c ssl_key_file=%2")
                               .arg(certificate(), m_dir.path() + QStringLiteral("/server.key"))
                         : QStringLiteral("-c listen_addresses=");
        m_running =
            pgctl({QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"),
                   QStringLiteral("60"), QStringLiteral("-l"),
                   socketDir() + QStringLiteral("/server.log"), QStringLiteral("-o"), options});
        return m_running;
    }
    bool stop() {
        const bool stopped = pgctl({QStringLiteral("stop"), QStringLiteral("-w"),
                                    QStringLiteral("-m"), QStringLiteral("fast")});
        m_running = m_running && !stopped;
        return stopped;
    }
    // Waits until the server takes connections again (after a crash and its recovery).
    bool waitReady(int seconds = 60) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (PQping(conninfo("postgres", "postgres").constData()) == PQPING_OK)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // How often the server's log says it is ready: once a start, and again after each crash
    // recovery (a server process killed takes every other one down with it).
    int timesReady() const {
        QFile log(socketDir() + QStringLiteral("/server.log"));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(log.readAll().count("database system is ready to accept connections"));
    }
    // Waits until the server has been ready more often than before.
    bool waitReadyAgain(int before, int seconds = 60) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (timesReady() > before && waitReady(1))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    QString socketDir() const { return m_dir.path(); }
    int port() const { return m_port; }
    QString certificate() const { return m_dir.path() + QStringLiteral("/server.crt"); }
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data"); }
    const QString& log() const { return m_log; }

    // key=value connection string on the socket; the password file, when given, for the rest.
    QByteArray conninfo(const char* user, const char* database = "kelto") const {
        return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 passfile=%5")
            .arg(socketDir())
            .arg(m_port)
            .arg(QString::fromLatin1(user), QString::fromLatin1(database), passFile())
            .toUtf8();
    }
    // The URI that the program's settings take, for a role whose password is in the file.
    QString uri(const char* user) const {
        return QStringLiteral("postgresql://%1@/kelto?host=%2&port=%3&passfile=%4")
            .arg(QString::fromLatin1(user), socketDir())
            .arg(m_port)
            .arg(passFile());
    }
    QString passFile() const { return m_dir.path() + QStringLiteral("/pgpass"); }
    // Replaces the password file: lines "user:password" for every host, port and database.
    bool writePasswords(const QList<QPair<QString, QString>>& logins) const {
        QFile file(passFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (const auto& [user, password] : logins)
            file.write(QStringLiteral("*:*:*:%1:%2\n").arg(user, password).toUtf8());
        file.close();
        // libpq ignores a password file that others may read.
        return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // A connection of the tests' own (blocking libpq calls, no time-out of the program's).
    class Connection {
    public:
        explicit Connection(const QByteArray& conninfo)
            : m_conn(PQconnectdb(conninfo.constData())) {
            if (PQstatus(m_conn) != CONNECTION_OK)
                m_log = QString::fromUtf8(PQerrorMessage(m_conn));
            // The server's notices ("drop cascades to ...") are no test output.
            PQsetNoticeProcessor(
                m_conn, [](void*, const char*) {}, nullptr);
        }
        ~Connection() { PQfinish(m_conn); }
        Connection(Connection&& other) noexcept
            : m_conn(std::exchange(other.m_conn, nullptr)) {}
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
        // The rows of the last result (each row's columns), or nothing with the server's code
        // in lastState() and its message in log().
        std::optional<std::vector<QStringList>> exec(const char* sql) {
            m_lastState.clear();
            if (!ok()) {
                m_log = QString::fromUtf8(PQerrorMessage(m_conn));
                return std::nullopt;
            }
            PGresult* result = PQexec(m_conn, sql);
            std::unique_ptr<PGresult, decltype(&PQclear)> guard(result, PQclear);
            const ExecStatusType status = PQresultStatus(result);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                m_lastState = state ? QByteArray(state) : QByteArray();
                m_log = QString::fromUtf8(PQresultErrorMessage(result));
                return std::nullopt;
            }
            std::vector<QStringList> rows;
            for (int row = 0; row < PQntuples(result); ++row) {
                QStringList columns;
                for (int column = 0; column < PQnfields(result); ++column)
                    columns << QString::fromUtf8(PQgetvalue(result, row, column));
                rows.push_back(columns);
            }
            return rows;
        }
        std::optional<std::vector<QStringList>> exec(const QByteArray& sql) {
            return exec(sql.constData());
        }
        // The first column of the first row, or "(failed: why)".
        QString value(const QByteArray& sql) {
            const auto rows = exec(sql.constData());
            return rows && !rows->empty() ? rows->front().value(0)
                                          : QStringLiteral("(failed: %1)").arg(m_log);
        }
        const QByteArray& lastState() const { return m_lastState; }
        const QString& log() const { return m_log; }
        PGconn* handle() const { return m_conn; }

    private:
        PGconn* m_conn;
        QByteArray m_lastState;
        QString m_log;
    };

    Connection connect(const char* user, const char* database = "kelto") const {
        return Connection(conninfo(user, database));
    }
    // One statement on a connection of its own, as user.
    std::optional<std::vector<QStringList>> exec(const char* sql, const char* user = "postgres") {
        Connection connection = connect(user);
        auto rows = connection.exec(sql);
        m_log = connection.log();
        m_lastState = connection.lastState();
        return rows;
    }
    QString value(const QByteArray& sql, const char* user = "postgres") {
        return connect(user).value(sql);
    }
    const QByteArray& lastState() const { return m_lastState; }

    // The server's processes for the program's connections that are running a statement.
    std::vector<pid_t> busyBackends(const char* applicationName = "kelto") {
        const QByteArray sql = "SELECT pid FROM pg_stat_activity WHERE application_name = '" +
                               QByteArray(applicationName) + "' AND state = 'active'";
        std::vector<pid_t> pids;
        if (const auto rows = exec(sql.constData()))
            for (const QStringList& row : *rows)
                pids.push_back(row.value(0).toInt());
        return pids;
    }

private:
    bool pgctl(QStringList arguments) {
        arguments.prepend(dataDir());
        arguments.prepend(QStringLiteral("-D"));
        return runAsServer(QStringLiteral("pg_ctl"), arguments);
    }
    bool runAsServer(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setStandardOutputFile(QProcess::nullDevice());
        const QString path = QString::fromLatin1(kBin) + program;
        if (geteuid() == 0)
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=nobody"),
                                      QStringLiteral("--regid=nogroup"),
                                      QStringLiteral("--clear-groups"), path} +
                              arguments);
        else
            process.start(path, arguments);
        if (!process.waitForFinished(120000)) {
            m_log = program + QStringLiteral(" did not finish");
            return false;
        }
        m_log = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    // A self-signed certificate for localhost and its key, the key the server's alone.
    bool makeCertificate() {
        const QString key = m_dir.path() + QStringLiteral("/server.key");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), certificate()});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            m_log = QStringLiteral("openssl: ") +
                    QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        if (::chmod(key.toLocal8Bit().constData(), 0600) != 0)
            return false;
        return geteuid() != 0 || ::chown(key.toLocal8Bit().constData(), 65534, 65534) == 0;
    }

    bool m_running = false;
    int m_port = kPort;
    bool m_tls = false;
    QString m_log;
    QByteArray m_lastState;
};
