// The program killed (SIGKILL) after each record and in the middle of a big sending: every
// record that reached the spool before the kill reaches the journal file at the next start, each
// once; a line torn by the kill is followed by a fresh line, and no whole record is broken.

#include "JournalFixture.h"
#include "Processes.h"

#include "../TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace journalfixture;
using namespace processes;

class TestPowerCut : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    struct Case {
        QString tests;
        QString journalFile;
        QProcessEnvironment environment;
    };

    Case newCase(const QString& folder = {}) {
        const QString root = m_dir.path() + QStringLiteral("/case%1").arg(++m_case);
        Case made;
        made.tests = root + QStringLiteral("/tests");
        const QString journalFolder = folder.isEmpty() ? root + QStringLiteral("/results") : folder;
        testfiles::writeFile(made.tests + QStringLiteral("/kelto.ini"),
                             "[journal]\nfolder=" + QFile::encodeName(journalFolder) + '\n');
        made.journalFile =
            journalFolder + u'/' +
            journal::fileNamePart(journal::hostName() + u'-' + journal::loginName()) +
            QStringLiteral(".jsonl");
        made.environment = caseEnvironment(root);
        return made;
    }

    // The next start with nothing new: it sends the spool.
    static void nextStart(const Case& made) {
        const Run next = run(built(QStringLiteral("journal_feed")),
                             {made.tests, QStringLiteral("0")}, made.environment);
        QVERIFY2(next.out.endsWith("delivered\n"), next.out + next.err);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void killedAfterEachRecord_data() {
        QTest::addColumn<int>("records");
        // One attempt of three questions is five records: killed after each of them.
        for (int k = 1; k <= 5; ++k)
            QTest::addRow("after record %d", k) << k;
    }

    void killedAfterEachRecord() {
        QFETCH(int, records);
        const Case made = newCase();
        QProcess feed;
        feed.setProcessEnvironment(made.environment);
        feed.start(
            built(QStringLiteral("journal_feed")),
            {made.tests, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("--hold")});
        QByteArray seen;
        QVERIFY2(waitForLine(feed, "spooled " + QByteArray::number(records), seen), seen);
        // The record is in the spool, synced; whether it has reached the folder yet is chance.
        kill9(feed);
        nextStart(made);
        const ReadBack back = readJournal(made.journalFile);
        QCOMPARE(back.broken, 0);
        const QMap<QString, int> counts = arrivals(back);
        QVERIFY2(int(back.records.size()) >= records,
                 qPrintable(QString::number(back.records.size())));
        for (auto it = counts.begin(); it != counts.end(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        // In the order they were made: start, answers by position, finish.
        QCOMPARE(back.records.front().value(QStringLiteral("type")).toString(),
                 QStringLiteral("start"));
        for (int i = 1; i < records && i < 4; ++i)
            QCOMPARE(back.records[size_t(i)].value(QStringLiteral("position")).toInt(), i);
    }

    void killedWhileSending() {
        // A folder missing at first: the spool grows to thousands of records.
        const QString root = m_dir.path() + QStringLiteral("/big");
        const Case made = newCase(root + QStringLiteral("/share/results"));
        const Run offline = run(built(QStringLiteral("journal_feed")),
                                {made.tests, QStringLiteral("300"), QStringLiteral("10")},
                                made.environment, 120000);
        QVERIFY2(offline.out.endsWith("spooled 3600\nwaiting\n"), offline.out.right(200));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/share")));
        // Each start begins to send the whole spool in one append of about a megabyte; it is
        // killed a moment later, at a random point of its work.
        QRandomGenerator random(20261226);
        for (int round = 0; round < 8; ++round) {
            QProcess feed;
            feed.setProcessEnvironment(made.environment);
            feed.start(built(QStringLiteral("journal_feed")),
                       {made.tests, QStringLiteral("0"), QStringLiteral("--hold")});
            QVERIFY(feed.waitForStarted());
            QTest::qSleep(int(random.bounded(5, 60)));
            kill9(feed);
        }
        nextStart(made);
        const ReadBack back = readJournal(made.journalFile);
        const QMap<QString, int> counts = arrivals(back);
        QCOMPARE(counts.size(), 3600);
        for (auto it = counts.begin(); it != counts.end(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        qInfo("%d torn lines in the journal file after the kills", back.broken);
        QVERIFY(back.broken <= 8);
    }
};

QTEST_GUILESS_MAIN(TestPowerCut)
#include "test_power_cut.moc"
