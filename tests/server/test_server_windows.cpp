// A whole test through the real windows with both the journal folder and the school's server
// set: every record reaches the server, and the server gives back exactly the lines that the
// folder's file holds, in the same order.

#include "../forms/RunFixture.h"
#include "PgServer.h"

#include "app/CommandLine.h"
#include "app/ResultsJournal.h"
#include "journal/Journal.h"
#include "journal/ServerAddress.h"
#include "journal/ServerReader.h"
#include "journal/ServerSchema.h"

#include <chrono>

using namespace runfixture;
using namespace std::chrono_literals;

namespace {

const QString kTitle = QStringLiteral("Два вопроса");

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
        QString error;
        QVERIFY2(journal::initServer(address(m_server.uri("postgres")), error), qPrintable(error));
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
        request.settings["journal/server"] = m_server.uri("postgres").toStdString();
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
    }
};

QTEST_MAIN(ServerWindowsTest)
#include "test_server_windows.moc"
