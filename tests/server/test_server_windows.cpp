// A whole test through the real windows with both the journal folder and the school's server
// set: every record reaches the server, and the server gives back exactly the lines that the
// folder's file holds, in the same order.

#include "../forms/RunFixture.h"
#include "../journal/Processes.h"
#include "PgServer.h"
#include "StallingProxy.h"

#include "app/CommandLine.h"
#include "app/ResultsJournal.h"
#include "journal/Journal.h"
#include "journal/ServerAddress.h"
#include "journal/ServerReader.h"
#include "journal/ServerSchema.h"

#include <QElapsedTimer>

#include <chrono>
#include <functional>

using namespace runfixture;
using processes::built;
using Finished = processes::Run;
using namespace std::chrono_literals;

namespace {

const QString kTitle = QStringLiteral("Два вопроса");

// A program to its end, in the test's own environment.
Finished run(const QString& program, const QStringList& args) {
    return processes::run(program, args, QProcessEnvironment::systemEnvironment());
}

journal::ServerAddress address(const QString& uri) {
    QString error;
    const auto parsed = journal::ServerAddress::parse(uri, error);
    if (!parsed)
        qFatal("%s: %s", qPrintable(uri), qPrintable(error));
    return *parsed;
}

} // namespace

class ServerWindowsTest : public QObject {
    Q_OBJECT

    PgServer m_server;
    SessionFolder m_session;
    QTemporaryDir m_home;

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // The spool under the case's own state folder, not the user's.
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/state")));
        QVERIFY2(m_server.init(), qPrintable(m_server.log()));
        // The schema as the teacher makes it, from the command line; the roles as the
        // administrator makes them.
        const Finished made = run(built(QStringLiteral("kelto-results")),
                                  {QStringLiteral("--init-server"), m_server.uri("postgres")});
        QVERIFY2(made.status == 0, made.err);
        QVERIFY2(made.out.contains("готова (версия"), made.out);
        QFile roles(QStringLiteral(KELTO_SOURCE_DIR "/dist/postgresql/roles.sql"));
        QVERIFY(roles.open(QIODevice::ReadOnly));
        QVERIFY2(m_server.exec(roles.readAll().constData()), qPrintable(m_server.log()));
        QVERIFY2(m_server.exec("CREATE ROLE lab LOGIN PASSWORD 'lab-secret' IN ROLE kelto_learner;"
                               "CREATE ROLE teacher LOGIN PASSWORD 't-secret' "
                               "IN ROLE kelto_teacher"),
                 qPrintable(m_server.log()));
        QVERIFY(m_server.writePasswords({{"lab", "lab-secret"}, {"teacher", "t-secret"}}));
        m_session.enter(QStringLiteral("dva.klt"), twoQuestions(kTitle));
    }
    void cleanupTestCase() {
        TestRun::setStartupEvents(nullptr, false);
        destroyWindows();
        m_session.leave();
    }

    void wholeTestReachesTheServer() {
        StartRequest request;
        const QString folder = m_home.path() + QStringLiteral("/results");
        request.settings["journal/folder"] = QFile::encodeName(folder).toStdString();
        request.settings["journal/server"] = m_server.uri("lab").toStdString();
        std::unique_ptr<ResultsJournal> results = keepResults(request);
        QVERIFY(results);
        freshWindows();
        for (int run = 0; run < 2; ++run) {
            startTopic(kTitle);
            QVERIFY(answer(2).shown);
            QVERIFY(answer(run == 0 ? 1 : 3).shown);
            QVERIFY(Form3->isVisible());
            QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
            QVERIFY(Form1->isVisible());
        }
        QVERIFY(results->journal().waitDelivered(20s));
        const auto states = results->journal().states();
        QCOMPARE(states.size(), size_t(2));
        for (const auto& state : states) {
            QVERIFY2(state.lastError.isEmpty(), qPrintable(state.lastError));
            QCOMPARE(state.waiting, 0);
        }
        results->close();

        QFile file(folder + u'/' + QDir(folder).entryList({QStringLiteral("*.jsonl")}).value(0));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QByteArrayList inFolder = file.readAll().split('\n');
        QCOMPARE(inFolder.takeLast(), QByteArray());
        QByteArrayList onServer;
        QString error;
        QVERIFY2(journal::readServerRecords(
                     address(m_server.uri("postgres")),
                     [&](QByteArrayList page) { onServer << page; }, error),
                 qPrintable(error));
        // Two attempts of two questions: a start, two answers and a finish each.
        QCOMPARE(onServer.size(), 8);
        QCOMPARE(onServer, inFolder);
        // The columns agree with the records: each verdict with its options, each finish with
        // its attempt's answers.
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.answers "
                                "WHERE correct <> (chosen = right_option)"),
                 QStringLiteral("0"));
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.finishes f WHERE correct <> (SELECT "
                                "count(*) FILTER (WHERE a.correct) FROM kelto.answers a "
                                "WHERE a.attempt = f.attempt)"),
                 QStringLiteral("0"));
        QCOMPARE(m_server.value("SELECT string_agg(chosen::text, ',' ORDER BY seq) "
                                "FROM kelto.answers"),
                 QStringLiteral("2,1,2,3"));

        // The teacher's exports are the same from the server as from the folder.
        for (const QString& what : {QStringLiteral("--csv"), QStringLiteral("--items")}) {
            const Finished fromFolder = run(built(QStringLiteral("kelto-results")), {what, folder});
            const Finished fromServer =
                run(built(QStringLiteral("kelto-results")), {what, m_server.uri("teacher")});
            QCOMPARE(fromFolder.status, 0);
            QVERIFY2(fromServer.status == 0, fromServer.err);
            QVERIFY(fromFolder.out.count("\r\n") >= 3);
            QCOMPARE(fromServer.out, fromFolder.out);
        }
        const QString pdf = m_home.path() + QStringLiteral("/class.pdf");
        const Finished printed = run(built(QStringLiteral("kelto-results")),
                                     {QStringLiteral("--pdf"), pdf, m_server.uri("teacher")});
        QVERIFY2(printed.status == 0, printed.err);
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(5) == "%PDF-");
        // A learner's login reads nothing, through the program either.
        const Finished refused = run(built(QStringLiteral("kelto-results")),
                                     {QStringLiteral("--csv"), m_server.uri("lab")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("permission denied"), refused.err);
        QCOMPARE(refused.out, QByteArray());
    }

    // The server stalls (it takes the connection and answers nothing) while a learner takes a
    // test: every press answers at once, the records wait, and the next test's first record
    // takes them to the server when it answers again.
    void stalledServerNeverHoldsTheWindows() {
        StallingProxy proxy(m_server.socketDir() + QStringLiteral("/.s.PGSQL.5432"));
        proxy.setStalled(true);
        const QString uri = QStringLiteral("postgresql://lab@127.0.0.1:%1/kelto?passfile=%2")
                                .arg(proxy.port())
                                .arg(m_server.passFile());
        QVERIFY(m_server.exec("TRUNCATE kelto.attempts, kelto.answers, kelto.finishes"));
        StartRequest request;
        request.settings["journal/server"] = uri.toStdString();
        std::unique_ptr<ResultsJournal> results = keepResults(request);
        QVERIFY(results);
        freshWindows();
        qint64 longest = 0;
        const auto step = [&](const std::function<void()>& press) {
            QElapsedTimer timer;
            timer.start();
            press();
            longest = std::max(longest, timer.elapsed());
        };
        const auto takeTest = [&] {
            step([] { startTopic(kTitle); });
            step([] { QVERIFY(answer(2).shown); });
            step([] { QVERIFY(answer(1).shown); });
            QVERIFY(Form3->isVisible());
            step([] { QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton); });
        };
        takeTest();
        // The first sending is waiting for the server meanwhile, and more than one try ends
        // while the windows go on.
        QTRY_COMPARE_WITH_TIMEOUT(results->journal().states().front().lastError,
                                  QStringLiteral("сервер не ответил за 5 с"), 15000);
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.answers"), QStringLiteral("0"));
        proxy.setStalled(false);
        takeTest();
        qInfo("the longest press took %lld ms", longest);
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.value("SELECT count(*) FROM kelto.answers"),
                                  QStringLiteral("4"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(results->journal().states().front().waiting, 0, 5000);
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.attempts"), QStringLiteral("2"));
        QCOMPARE(m_server.value("SELECT count(*) FROM kelto.finishes"), QStringLiteral("2"));
        results->close();
    }
};

QTEST_MAIN(ServerWindowsTest)
#include "test_server_windows.moc"
