// The server destination against a real server that fails the ways servers do: down, stopped
// and started again, killed in the middle of a batch, refusing the login, and taking the
// connection but never answering (a stalling proxy on 127.0.0.1). The records wait, every
// wait is bounded, and each record arrives once.

#include "AttemptLines.h"
#include "PgServer.h"
#include "StallingProxy.h"

#include "journal/ServerAddress.h"
#include "journal/ServerDestination.h"
#include "journal/ServerSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <future>

namespace {

journal::ServerAddress address(const QString& uri) {
    QString error;
    const auto parsed = journal::ServerAddress::parse(uri, error);
    if (!parsed)
        qFatal("%s: %s", qPrintable(uri), qPrintable(error));
    return *parsed;
}

std::vector<QByteArray> operator+(std::vector<QByteArray> a, const std::vector<QByteArray>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class ServerDestinationTest : public QObject {
    Q_OBJECT

private:
    PgServer m_server;
    int m_next = 0;

    // The lines of a new finished attempt of n questions.
    std::vector<QByteArray> newAttempt(int questions = 4) {
        return attemptlines::attempt(attemptlines::attemptId(++m_next, 0xde57), questions, true,
                                     QDateTime::currentDateTimeUtc());
    }
    // How many times each line is on the server, as a list ("1,1,1"), kept JSON compared byte
    // for byte.
    QString copiesOnServer(const std::vector<QByteArray>& lines) {
        QStringList copies;
        for (const QByteArray& line : lines) {
            QByteArray literal = line;
            literal.replace('\'', "''");
            copies << m_server.value(
                "SELECT (SELECT count(*) FROM kelto.attempts WHERE record::text = '" + literal +
                "') + (SELECT count(*) FROM kelto.answers WHERE record::text = '" + literal +
                "') + (SELECT count(*) FROM kelto.finishes WHERE record::text = '" + literal +
                "')");
        }
        return copies.join(u',');
    }
    static QString once(const std::vector<QByteArray>& lines) {
        return QStringList(static_cast<int>(lines.size()), QStringLiteral("1")).join(u',');
    }
    static QString none(const std::vector<QByteArray>& lines) {
        return QStringList(static_cast<int>(lines.size()), QStringLiteral("0")).join(u',');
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
        QVERIFY2(m_server.exec("CREATE ROLE lab LOGIN PASSWORD 'lab-secret' IN ROLE kelto_learner;"
                               "CREATE ROLE former LOGIN PASSWORD 'x';"
                               "CREATE ROLE retired NOLOGIN PASSWORD 'lab-secret' "
                               "IN ROLE kelto_learner"),
                 qPrintable(m_server.log()));
    }

    // A case that changes the password file leaves it as the others expect, failed or not.
    void init() { QVERIFY(m_server.writePasswords({{"lab", "lab-secret"}})); }

    void repeatAddsNothing() {
        journal::ServerDestination destination(address(m_server.uri("lab")));
        const auto lines = newAttempt(3);
        QString error;
        QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        QCOMPARE(destination.lastAdded(), 5);
        // The same batch again, and a batch overlapping it: only the new records are added.
        QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        QCOMPARE(destination.lastAdded(), 0);
        const auto more = newAttempt(2);
        QVERIFY2(destination.deliver(std::vector(lines.end() - 2, lines.end()) + more, error),
                 qPrintable(error));
        QCOMPARE(destination.lastAdded(), 4);
        QCOMPARE(copiesOnServer(lines + more), once(lines + more));
    }

    // A spool that waited long goes in several transactions, all of it kept.
    void longSpool() {
        std::vector<QByteArray> lines;
        for (int a = 0; a < 300; ++a)
            lines = lines + newAttempt(10);
        journal::ServerDestination destination(address(m_server.uri("lab")));
        QString error;
        QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        QCOMPARE(destination.lastAdded(), 3600);
        QCOMPARE(copiesOnServer({lines.front(), lines.back()}), QStringLiteral("1,1"));
        QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        QCOMPARE(destination.lastAdded(), 0);
    }

    // Lines the server's columns cannot hold are left out; the others of their batch are kept,
    // each record's line exactly as written.
    void linesLeftOut() {
        const auto good = newAttempt(2);
        journal::AnswerRecord nul;
        nul.attempt = attemptlines::attemptId(++m_next, 0xde57);
        nul.time = QStringLiteral("2026-05-04T10:11:12+03:00");
        nul.position = 1;
        journal::StartRecord named;
        named.attempt = nul.attempt;
        named.time = nul.time;
        named.learner = QStringLiteral("Ан") + QChar(0) + QStringLiteral("на \\u0000");
        named.count = 1;
        const std::vector<QByteArray> bad{
            "{\"v\":1,\"type\":\"answer\",\"attempt\":\"a\",\"time\":\"2026-05-04T10:11:12+03:00\","
            "\"position\":1.5,\"question\":1,\"chosen\":1,\"right\":1,\"correct\":true,"
            "\"seconds\":1}",
            "{\"v\":1,\"type\":\"finish\",\"attempt\":\"b\",\"time\":\"yesterday\",\"correct\":1,"
            "\"percent\":1,\"grade\":2,\"clock\":\"00:00:01\"}",
            "{\"v\":1,\"type\":\"start\",\"attempt\":\"c\"}",
            "{\"v\":1,\"type\":\"answer\",\"att",
            "[1,2]",
            "",
        };
        journal::ServerDestination destination(address(m_server.uri("lab")));
        QString error;
        const std::vector<QByteArray> withNul{journal::toJsonLine(named), journal::toJsonLine(nul)};
        QVERIFY2(destination.deliver(std::vector{good[0]} + bad + withNul +
                                         std::vector(good.begin() + 1, good.end()),
                                     error),
                 qPrintable(error));
        QCOMPARE(copiesOnServer(good), once(good));
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.attempts WHERE attempt IN ('a', "
                                "'b', 'c')"),
                 QStringLiteral("0"));
        // PostgreSQL's text holds no U+0000: the learner's name keeps a replacement character
        // there, and the text "\u0000" that was typed stays what it was.
        QCOMPARE(m_server.value("SELECT learner FROM kelto.attempts WHERE attempt = '" +
                                nul.attempt.toLatin1() + "'"),
                 QStringLiteral("Ан\uFFFDна \\u0000"));
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.answers WHERE attempt = '" +
                                nul.attempt.toLatin1() + "'"),
                 QStringLiteral("1"));
    }

    void serverDownThenStarted() {
        journal::ServerDestination destination(address(m_server.uri("lab")));
        const auto before = newAttempt();
        QString error;
        QVERIFY2(destination.deliver(before, error), qPrintable(error));
        QVERIFY2(m_server.stop(), qPrintable(m_server.log()));
        // The kept connection is gone, and a new one finds no server.
        const auto waiting = newAttempt();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!destination.deliver(waiting, error));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(error.contains(QStringLiteral(".s.PGSQL.")), qPrintable(error));
        journal::ServerDestination fresh(address(m_server.uri("lab")));
        QVERIFY(!fresh.deliver(waiting, error));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        for (journal::ServerDestination* d : {&destination, &fresh})
            QVERIFY2(d->deliver(waiting, error), qPrintable(error));
        QCOMPARE(copiesOnServer(before + waiting), once(before + waiting));
    }

    // The connection kept from the first batch is gone when the second comes: the server
    // restarted, or ended the idle connection (as it does after an idle minute): the second
    // batch goes on a new connection at once.
    void connectionGoneBetweenBatches_data() {
        QTest::addColumn<bool>("restart");
        QTest::newRow("server restarted") << true;
        QTest::newRow("idle connection ended") << false;
    }
    void connectionGoneBetweenBatches() {
        QFETCH(bool, restart);
        journal::ServerDestination destination(address(m_server.uri("lab")));
        const auto first = newAttempt();
        const auto second = newAttempt();
        QString error;
        QVERIFY2(destination.deliver(first, error), qPrintable(error));
        if (restart) {
            QVERIFY2(m_server.stop() && m_server.start(), qPrintable(m_server.log()));
        } else {
            QCOMPARE(m_server.value("SELECT count(pg_terminate_backend(pid)) FROM "
                                    "pg_stat_activity WHERE application_name = 'kelto'"),
                     QStringLiteral("1"));
        }
        QVERIFY2(destination.deliver(second, error), qPrintable(error));
        QCOMPARE(copiesOnServer(first + second), once(first + second));
    }

    // The server process that runs the batch is killed with SIGKILL while the batch waits for
    // a lock: nothing of it is kept, and the next try keeps all of it once.
    void killedDuringSend() {
        const auto lines = newAttempt(6);
        PgServer::Connection holder = m_server.connect("postgres");
        QVERIFY(holder.exec("BEGIN; LOCK TABLE kelto.answers IN EXCLUSIVE MODE"));
        auto sending = std::async(std::launch::async, [&] {
            journal::ServerDestination destination(address(m_server.uri("lab")));
            QString error;
            const bool kept = destination.deliver(lines, error);
            return std::make_pair(kept, error);
        });
        std::vector<pid_t> busy;
        QTRY_VERIFY_WITH_TIMEOUT(!(busy = m_server.busyBackends()).empty(), 4000);
        QCOMPARE(busy.size(), size_t(1));
        const int ready = m_server.timesReady();
        QCOMPARE(kill(busy.front(), SIGKILL), 0);
        const auto [kept, error] = sending.get();
        QVERIFY(!kept);
        QVERIFY(!error.isEmpty());
        QVERIFY2(m_server.waitReadyAgain(ready), "the server did not recover");
        QCOMPARE(copiesOnServer(lines), none(lines));
        journal::ServerDestination destination(address(m_server.uri("lab")));
        QString again;
        QVERIFY2(destination.deliver(lines, again), qPrintable(again));
        QCOMPARE(copiesOnServer(lines), once(lines));
    }

    void loginRefused_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("why");
        QTest::newRow("wrong password") << "lab"
                                        << "not-the-secret"
                                        << "password authentication failed";
        QTest::newRow("no password") << "lab" << QString() << "no password supplied";
        QTest::newRow("a role that may not log in") << "retired"
                                                    << "lab-secret"
                                                    << "not permitted to log in";
        QTest::newRow("a login without the learner's rights")
            << "former"
            << "x"
            << "permission denied for schema kelto";
    }
    void loginRefused() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, why);
        QList<QPair<QString, QString>> passwords;
        if (!password.isNull())
            passwords << qMakePair(user, password);
        QVERIFY(m_server.writePasswords(passwords));
        const auto lines = newAttempt();
        journal::ServerDestination destination(address(m_server.uri(qPrintable(user))));
        QString error;
        QVERIFY(!destination.deliver(lines, error));
        QVERIFY2(error.contains(why), qPrintable(error));
        init();
        journal::ServerDestination learner(address(m_server.uri("lab")));
        QVERIFY2(learner.deliver(lines, error), qPrintable(error));
        QCOMPARE(copiesOnServer(lines), once(lines));
    }

    // A server that takes the TCP connection and then says nothing: at the login, and in the
    // middle of a batch (its statement reaches the server and is committed; the reply is lost).
    void stallingServer() {
        StallingProxy proxy(m_server.socketDir() + QStringLiteral("/.s.PGSQL.5432"));
        QVERIFY(proxy.port() > 0);
        const QString uri = QStringLiteral("postgresql://lab@127.0.0.1:%1/kelto?passfile=%2")
                                .arg(proxy.port())
                                .arg(m_server.passFile());
        journal::ServerDestination destination(address(uri));
        const auto first = newAttempt();
        QString error;
        proxy.setStalled(true);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!destination.deliver(first, error));
        QVERIFY2(timer.elapsed() >= 4900 && timer.elapsed() < 9000,
                 qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(error, QStringLiteral("сервер не ответил за 5 с"));
        QCOMPARE(copiesOnServer(first), none(first));
        proxy.setStalled(false);
        QVERIFY2(destination.deliver(first, error), qPrintable(error));

        const auto second = newAttempt();
        proxy.setStalled(true);
        timer.restart();
        QVERIFY(!destination.deliver(second, error));
        QVERIFY2(timer.elapsed() >= 4900 && timer.elapsed() < 9000,
                 qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(error, QStringLiteral("сервер не ответил за 5 с"));
        QTRY_COMPARE(copiesOnServer(second), once(second));
        proxy.setStalled(false);
        QVERIFY2(destination.deliver(second, error), qPrintable(error));
        QCOMPARE(destination.lastAdded(), 0);
        QCOMPARE(copiesOnServer(first + second), once(first + second));
    }

    void noSchema() {
        QVERIFY(m_server.exec("CREATE DATABASE empty"));
        journal::ServerDestination destination(
            address(QStringLiteral("postgresql://postgres@/empty?host=%1&port=%2")
                        .arg(m_server.socketDir())
                        .arg(PgServer::kPort)));
        QString error;
        QVERIFY(!destination.deliver(newAttempt(), error));
        QVERIFY2(error.contains(QStringLiteral("--init-server")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(ServerDestinationTest)
#include "test_server_destination.moc"
