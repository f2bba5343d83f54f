// The learner's program's journal with the school's server set: the records wait in the spool
// while the server is down or stalled, the program never waits for it, kelto --journal-status
// says why, and every record arrives once when the server is back; thirty programs at once
// with the server restarted in the middle.

#include "AttemptLines.h"
#include "PgServer.h"
#include "StallingProxy.h"

#include "../TestFiles.h"
#include "../journal/JournalFixture.h"
#include "../journal/Processes.h"

#include "journal/Journal.h"
#include "journal/ServerDestination.h"
#include "journal/ServerSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace processes;

namespace {

journal::ServerAddress address(const QString& uri) {
    QString error;
    const auto parsed = journal::ServerAddress::parse(uri, error);
    if (!parsed)
        qFatal("%s: %s", qPrintable(uri), qPrintable(error));
    return *parsed;
}

} // namespace

class ServerJournalTest : public QObject {
    Q_OBJECT

private:
    PgServer m_server;
    QTemporaryDir m_dir;
    int m_case = 0;

    int recordsOnServer() {
        return m_server
            .value("SELECT (SELECT count(*) FROM kelto.attempts) + (SELECT count(*) FROM "
                   "kelto.answers) + (SELECT count(*) FROM kelto.finishes)")
            .toInt();
    }
    // A folder of tests whose kelto.ini names the server, and the case's own home and spool.
    QString caseFolder(const QString& server, QProcessEnvironment& environment) {
        const QString root = m_dir.path() + QStringLiteral("/case%1").arg(++m_case);
        const QString tests = root + QStringLiteral("/tests");
        testfiles::writeFile(tests + QStringLiteral("/kelto.ini"),
                             "[journal]\nserver=" + server.toUtf8() + '\n');
        environment = caseEnvironment(root);
        return tests;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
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
    void cleanup() {
        QVERIFY(m_server.exec("TRUNCATE kelto.attempts, kelto.answers, kelto.finishes"));
    }

    // The server stopped while a program keeps a test's records; the next start after the
    // server is back sends them.
    void serverDownThenBack() {
        QVERIFY2(m_server.stop(), qPrintable(m_server.log()));
        QProcessEnvironment environment;
        const QString tests = caseFolder(m_server.uri("lab"), environment);
        const Run failing =
            run(built(QStringLiteral("journal_feed")), {tests, QStringLiteral("1")}, environment);
        QVERIFY2(failing.out.endsWith("spooled 5\nwaiting\n"), failing.out + failing.err);
        const auto status = [&] {
            return run(built(QStringLiteral("kelto")), {QStringLiteral("--journal-status"), tests},
                       environment);
        };
        const Run told = status();
        const QString text = QString::fromLocal8Bit(told.out);
        QCOMPARE(told.status, 1);
        QVERIFY2(text.contains(
                     QStringLiteral("Журнал: сервер lab@%1:5432/kelto").arg(m_server.socketDir())),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ждут отправки: 5")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("/.s.PGSQL.5432")), qPrintable(text));
        QCOMPARE(told.err, QByteArray());

        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        const Run mended =
            run(built(QStringLiteral("journal_feed")), {tests, QStringLiteral("0")}, environment);
        QVERIFY2(mended.out.endsWith("delivered\n"), mended.out + mended.err);
        QCOMPARE(recordsOnServer(), 5);
        const Run after = status();
        QCOMPARE(after.status, 0);
        QVERIFY2(after.out.contains("ждут отправки: 0"), after.out);
        QVERIFY2(after.out.contains("последняя ошибка: нет"), after.out);
    }

    // The same from the command line's option, which wins over kelto.ini; a password in the
    // setting is refused and never shown.
    void passwordInTheSetting() {
        QProcessEnvironment environment;
        const QString tests = caseFolder(m_server.uri("lab"), environment);
        const QString withPassword =
            m_server.uri("lab").replace(QStringLiteral("lab@"), QStringLiteral("lab:lab-secret@"));
        const Run fed =
            run(built(QStringLiteral("journal_feed")), {tests, QStringLiteral("1")}, environment);
        QVERIFY2(fed.out.endsWith("delivered\n"), fed.out + fed.err);
        const Run told = run(built(QStringLiteral("kelto")),
                             {QStringLiteral("--journal-server"), withPassword,
                              QStringLiteral("--journal-status"), tests},
                             environment);
        QCOMPARE(told.status, 0);
        QVERIFY2(told.out.contains("[journal] server"), told.out);
        QVERIFY2(!told.out.contains("lab-secret"), told.out);
        testfiles::writeFile(tests + QStringLiteral("/kelto.ini"),
                             "[journal]\nserver=" + withPassword.toUtf8() + '\n');
        const Run refused =
            run(built(QStringLiteral("journal_feed")), {tests, QStringLiteral("1")}, environment);
        QVERIFY2(refused.out.endsWith("waiting\n"), refused.out + refused.err);
        const Run status = run(built(QStringLiteral("kelto")),
                               {QStringLiteral("--journal-status"), tests}, environment);
        QCOMPARE(status.status, 1);
        QVERIFY2(status.out.contains("~/.pgpass"), status.out);
        QVERIFY2(!status.out.contains("lab-secret"), status.out);
        QCOMPARE(recordsOnServer(), 5);
    }

    // A server that takes the connection and never answers: adding a record never waits for
    // it; the records wait, and the next record after it answers again takes them all (the
    // minute between tries does not hold them back).
    void stalledServerNeverHoldsTheProgram() {
        StallingProxy proxy(m_server.socketDir() + QStringLiteral("/.s.PGSQL.5432"));
        const QString uri = QStringLiteral("postgresql://lab@127.0.0.1:%1/kelto?passfile=%2")
                                .arg(proxy.port())
                                .arg(m_server.passFile());
        const QString spool = m_dir.path() + QStringLiteral("/stalled-spool");
        proxy.setStalled(true);
        auto journal = std::make_unique<journal::Journal>(spool, [&] {
            std::vector<std::unique_ptr<journal::Destination>> destinations;
            destinations.push_back(journal::serverDestination(uri));
            return destinations;
        }());
        std::vector<journal::Record> records;
        for (int a = 0; a < 3; ++a) {
            const auto more = journalfixture::attemptRecords(attemptlines::attemptId(a, 0x57a1), 2);
            records.insert(records.end(), more.begin(), more.end());
        }
        const journal::Record last = records.back();
        records.pop_back();
        qint64 longestAdd = 0;
        for (const journal::Record& record : records) {
            QElapsedTimer timer;
            timer.start();
            journal->add(record);
            longestAdd = std::max(longestAdd, timer.elapsed());
            QTest::qWait(200);
        }
        QVERIFY2(longestAdd < 100, qPrintable(QString::number(longestAdd)));
        QVERIFY(journal->waitSpooled(5s));
        QTRY_VERIFY_WITH_TIMEOUT(journal->states().front().lastError ==
                                     QStringLiteral("сервер не ответил за 5 с"),
                                 15000);
        QCOMPARE(recordsOnServer(), 0);
        proxy.setStalled(false);
        journal->add(last);
        QTRY_COMPARE_WITH_TIMEOUT(recordsOnServer(), 12, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(journal->states().front().waiting, 0, 5000);
        journal->close(journal::Journal::kExitLimit);
    }

    // Thirty programs at once, each with its own spool, fifty attempts each; the server is
    // restarted while they send. Every record arrives, once.
    void thirtyProgramsAndARestart() {
        constexpr int programs = 30;
        constexpr int attempts = 50;
        constexpr int perProgram = attempts * 5;
        std::vector<std::unique_ptr<QProcess>> feeds;
        std::vector<QString> folders;
        std::vector<QProcessEnvironment> environments;
        for (int i = 0; i < programs; ++i) {
            QProcessEnvironment environment;
            folders.push_back(caseFolder(m_server.uri("lab"), environment));
            environments.push_back(environment);
            auto feed = std::make_unique<QProcess>();
            feed->setProcessEnvironment(environment);
            feed->start(built(QStringLiteral("journal_feed")),
                        {folders.back(), QString::number(attempts)});
            feeds.push_back(std::move(feed));
        }
        // The restart when the first program is half-way.
        QByteArray seen;
        QVERIFY2(waitForLine(*feeds.front(), "spooled " + QByteArray::number(perProgram / 2), seen,
                             60000),
                 seen);
        const int before = recordsOnServer();
        QVERIFY2(m_server.stop() && m_server.start(), qPrintable(m_server.log()));
        // A program whose last try came while the server was down ends with records in its
        // spool; its next start sends them.
        int startedAgain = 0;
        for (int i = 0; i < programs; ++i) {
            QProcess& feed = *feeds[i];
            const bool done = waitForLine(feed, "delivered", seen, 90000);
            QVERIFY2(done || seen == "waiting", seen);
            QVERIFY(feed.state() == QProcess::NotRunning || feed.waitForFinished(10000));
            QCOMPARE(feed.exitCode(), 0);
            if (!done) {
                ++startedAgain;
                const Run again = run(built(QStringLiteral("journal_feed")),
                                      {folders[i], QStringLiteral("0")}, environments[i]);
                QVERIFY2(again.out.endsWith("delivered\n"), again.out + again.err);
            }
        }
        qInfo("%d of %d programs sent the rest at their next start", startedAgain, programs);
        qInfo("%d records were on the server at the restart", before);
        QVERIFY(before < programs * perProgram);
        QCOMPARE(recordsOnServer(), programs * perProgram);
        QCOMPARE(m_server.value("SELECT count(DISTINCT attempt) FROM kelto.answers").toInt(),
                 programs * attempts);
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.finishes").toInt(),
                 programs * attempts);
    }
};

QTEST_GUILESS_MAIN(ServerJournalTest)
#include "test_server_journal.moc"
