// A lab on one shared folder: thirty programs at once, each on a machine of its own (a host name
// of its own through unshare --uts and hostname), twenty attempts each; and two programs of one
// login on one machine, which share one file. Every record arrives, once, on a line of its own.

#include "JournalFixture.h"
#include "Processes.h"

#include "../TestFiles.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace journalfixture;
using namespace processes;

namespace {

constexpr int kAttempts = 20;
constexpr int kQuestions = 3;
constexpr int kRecordsEach = kAttempts * (kQuestions + 2);

// Starts a journal program; with host, on a machine of that name.
std::unique_ptr<QProcess> startFeed(const QString& tests, const QProcessEnvironment& environment,
                                    const QString& host = {}) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    const QStringList feed{built(QStringLiteral("journal_feed")), tests, QString::number(kAttempts),
                           QString::number(kQuestions)};
    if (host.isEmpty())
        process->start(feed.front(), feed.mid(1));
    else
        process->start(QStringLiteral("unshare"),
                       QStringList{QStringLiteral("--uts"), QStringLiteral("sh"),
                                   QStringLiteral("-c"),
                                   QStringLiteral("hostname \"$0\" && exec \"$@\""), host} +
                           feed);
    return process;
}

void checkFile(const QString& path, const QString& host, int expected) {
    const ReadBack back = readJournal(path);
    QCOMPARE(back.broken, 0);
    const QMap<QString, int> counts = arrivals(back);
    QCOMPARE(int(back.records.size()), expected);
    QCOMPARE(counts.size(), expected);
    for (const QJsonObject& record : back.records)
        if (record.value(QStringLiteral("type")).toString() == u"start")
            QCOMPARE(record.value(QStringLiteral("host")).toString(), host);
}

} // namespace

class TestManyMachines : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void thirtyMachinesOnOneFolder() {
        if (::geteuid() != 0)
            QSKIP("a host name of each program's own (unshare --uts) needs root; CI runs as root");
        const QString shared = m_dir.path() + QStringLiteral("/share");
        const QString tests = m_dir.path() + QStringLiteral("/lab");
        QVERIFY(QDir().mkpath(shared));
        testfiles::writeFile(tests + QStringLiteral("/kelto.ini"),
                             "[journal]\nfolder=" + QFile::encodeName(shared) + '\n');
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int m = 1; m <= 30; ++m) {
            // Each machine has its own home and spool, as in a lab.
            const QString machine = QStringLiteral("pc%1").arg(m, 2, 10, QLatin1Char('0'));
            programs.push_back(
                startFeed(tests, caseEnvironment(m_dir.path() + QStringLiteral("/home-") + machine),
                          machine));
        }
        for (size_t m = 0; m < programs.size(); ++m) {
            QProcess& program = *programs[m];
            QVERIFY(program.waitForFinished(120000));
            const QByteArray out = program.readAllStandardOutput();
            QVERIFY2(out.endsWith("delivered\n"), out.right(100) + program.readAllStandardError());
        }
        const QStringList files = QDir(shared).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 30);
        for (int m = 1; m <= 30; ++m) {
            const QString machine = QStringLiteral("pc%1").arg(m, 2, 10, QLatin1Char('0'));
            const QString file = journal::fileNamePart(machine + u'-' + journal::loginName()) +
                                 QStringLiteral(".jsonl");
            QVERIFY2(files.contains(file), qPrintable(file));
            checkFile(shared + u'/' + file, machine, kRecordsEach);
        }
    }

    void twoProgramsOfOneLogin() {
        const QString shared = m_dir.path() + QStringLiteral("/one");
        const QString tests = m_dir.path() + QStringLiteral("/one-tests");
        QVERIFY(QDir().mkpath(shared));
        testfiles::writeFile(tests + QStringLiteral("/kelto.ini"),
                             "[journal]\nfolder=" + QFile::encodeName(shared) + '\n');
        // One machine, one login, one home: the spool and the journal file are shared too.
        const QProcessEnvironment environment =
            caseEnvironment(m_dir.path() + QStringLiteral("/one-home"));
        auto first = startFeed(tests, environment);
        auto second = startFeed(tests, environment);
        for (QProcess* program : {first.get(), second.get()}) {
            QVERIFY(program->waitForFinished(120000));
            const QByteArray out = program->readAllStandardOutput();
            QVERIFY2(out.endsWith("delivered\n") || out.endsWith("waiting\n"), out.right(100));
        }
        // What one left waiting while the other was sending, the next start sends.
        const Run next =
            run(built(QStringLiteral("journal_feed")), {tests, QStringLiteral("0")}, environment);
        QVERIFY2(next.out.endsWith("delivered\n"), next.out);
        const QString file =
            journal::fileNamePart(journal::hostName() + u'-' + journal::loginName()) +
            QStringLiteral(".jsonl");
        QCOMPARE(QDir(shared).entryList(QDir::Files), QStringList{file});
        checkFile(shared + u'/' + file, journal::hostName(), 2 * kRecordsEach);
    }
};

QTEST_GUILESS_MAIN(TestManyMachines)
#include "test_many_machines.moc"
