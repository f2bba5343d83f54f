// The journal in one process: records through the spool to the journal folder's file, in order
// and once; the names and modes of what it creates; a torn line closed before the next append; a
// sending cut short not appended twice; a destination that fails holding up no other; the
// values every record carries.

#include "JournalFixture.h"

#include "journal/Destinations.h"
#include "journal/FolderDestination.h"
#include "journal/Journal.h"
#include "journal/Spool.h"
#include "journal/Status.h"

#include "../TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace journalfixture;
using namespace std::chrono_literals;
using journal::FolderDestination;
using journal::Journal;

namespace {

// Checks what reaches the disk: cases push lines through a whole Journal, or straight into a
// FolderDestination or a Spool, and compare the resulting file, counts and modes with what was
// sent. Data passes from records to JSON lines, into a spool under m_spool, then to
// HOST-USER.jsonl in the destination's folder. The cases share one temporary directory but take
// separate numbered folders in it, so leftovers of one do not reach another. Where a Journal
// stands in a block of its own, it is destroyed before the next step reads its files or opens the
// same spool.
std::vector<std::unique_ptr<journal::Destination>> oneFolder(const QString& folder,
                                                             bool parents = false) {
    std::vector<std::unique_ptr<journal::Destination>> destinations;
    destinations.push_back(std::make_unique<FolderDestination>(folder, QStringLiteral("pc-07"),
                                                               QStringLiteral("ivanova"), parents));
    return destinations;
}

// The expected text comes from the same toJsonLine() the records offer, so comparisons made with
// it test the carrying of lines, not their JSON layout. The lines have no line end, which matches
// readJournal(), where splitting takes it off.
QList<QByteArray> linesOf(const std::vector<journal::Record>& records) {
    QList<QByteArray> lines;
    for (const journal::Record& record : records)
        lines << journal::toJsonLine(record);
    return lines;
}

} // namespace

// Qt Test calls init() before a test function and again before each row of its _data slot, so rows
// start with a new spool path too. Cases may therefore run alone or in another order.
class TestDelivery : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Nothing exists at this path when a case starts. The spool has to make the missing folders
    // above it as well, unlike a destination built with parents false.
    QString m_spool;
    // Counts up for init() and for the cases alike: the first init() takes case1, and the first
    // folder its case asks for is case2.
    int m_case = 0;

    // A fresh folder of its own for each case.
    QString caseFolder() {
        // Gives a name and makes no folder. Cases depend on that: some call mkpath() themselves,
        // one puts a file at the path, and one needs the folder to be missing at first.
        const QString path = m_dir.path() + QStringLiteral("/case%1").arg(++m_case);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { m_spool = caseFolder() + QStringLiteral("/state/kelto/spool"); }

    void recordsArriveInOrderAndLeaveTheSpool() {
        const QString parent = caseFolder();
        // With parents false the destination makes just the last folder, results, so the one above
        // it has to be there beforehand.
        QVERIFY(QDir().mkpath(parent));
        const QString folder = parent + QStringLiteral("/results");
        const auto records = attemptRecords(QStringLiteral("a1"), 4);
        {
            Journal journal(m_spool, oneFolder(folder));
            for (const journal::Record& record : records)
                journal.add(record);
            // True here means that the sending has been tried, not that it succeeded: the cases
            // with a failing folder get true as well while their records still wait. The waiting
            // count and lastError below are what prove the arrival.
            QVERIFY(journal.waitDelivered(10s));
            QCOMPARE(journal.states().size(), size_t(1));
            QCOMPARE(journal.states().front().waiting, 0);
            QCOMPARE(journal.states().front().lastError, QString());
        }
        const ReadBack back = readJournal(folder + QStringLiteral("/pc-07-ivanova.jsonl"));
        // Four questions give six lines: a start, four answers and a finish. Comparing the whole
        // list catches a lost, doubled or reordered line; the broken count catches a torn one,
        // which readJournal() leaves out of lines.
        QCOMPARE(back.lines, linesOf(records));
        QCOMPARE(back.broken, 0);
        // The spool holds nothing more; its folder and files are the user's alone, and so is the
        // folder the journal made and its file.
        const QString name =
            FolderDestination(folder, QStringLiteral("pc-07"), QStringLiteral("ivanova"))
                .spoolName();
        // QFileInfo gives size 0 for a missing file too, so this holds whether the spool empties
        // its file or deletes it.
        QCOMPARE(QFileInfo(m_spool + u'/' + name + QStringLiteral(".jsonl")).size(), 0);
        QCOMPARE(journal::Spool(m_spool, name).waiting(), 0);
        QCOMPARE(modeOf(m_spool), 0700);
        QCOMPARE(modeOf(m_spool + u'/' + name + QStringLiteral(".status")), 0600);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(folder + QStringLiteral("/pc-07-ivanova.jsonl")), 0600);
    }

    void sharedFolderFilesAreTheGroups() {
        // The recipe's folder: set-group-id, the teachers' group.
        const QString folder = caseFolder();
        QVERIFY(QDir().mkpath(folder));
        // Set explicitly because the mode mkpath() gives depends on the umask. In 02733 the group
        // and others may enter the folder and create files but not list it.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 02733) == 0);
        FolderDestination destination(folder, QStringLiteral("h"), QStringLiteral("u"));
        QString error;
        QVERIFY2(destination.deliver({"{\"v\":1}"}, error), qPrintable(error));
        // In a folder that was already there with the set-group-id bit, the file is readable by
        // the group, against 0600 in a folder the journal made. The folder's own mode has to stay
        // as it was found.
        QCOMPARE(modeOf(folder + QStringLiteral("/h-u.jsonl")), 0640);
        QCOMPARE(modeOf(folder), 02733);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "pc-07"
                               << "ivanova"
                               << "pc-07-ivanova.jsonl";
        QTest::newRow("dots and underscores stay") << "pc.lab_2"
                                                   << "a.b_c"
                                                   << "pc.lab_2-a.b_c.jsonl";
        // A slash left in the host would turn the name into a path through a subfolder, so it
        // becomes an underscore, as the space does.
        QTest::newRow("a slash and spaces") << "lab/1"
                                            << "john doe"
                                            << "lab_1-john_doe.jsonl";
        QTest::newRow("letters of any script stay") << "класс"
                                                    << "иванов"
                                                    << "класс-иванов.jsonl";
        QTest::newRow("a domain login") << "pc"
                                        << "SCHOOL\\pupil@x"
                                        << "pc-SCHOOL_pupil_x.jsonl";
        // Dots are kept, and the dash between the two parts stops the result from being a relative
        // folder name: ".." and "-" and ".." and ".jsonl" join to "..-...jsonl".
        QTest::newRow("dots alone") << ".."
                                    << ".."
                                    << "..-...jsonl";
    }

    void fileNames() {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, file);
        const FolderDestination destination(QStringLiteral("/x"), host, user);
        QCOMPARE(destination.fileName(), file);
        // The spool name is held to a narrower set than the file name: letters, digits,
        // underscore, dash and the Cyrillic block, with no dot. The row "pc.lab_2" keeps its dot
        // in the file name but must lose it here.
        QVERIFY(
            destination.spoolName().contains(QRegularExpression(QStringLiteral("^[A-Za-z0-9_\\-"
                                                                               "\\x{400}-\\x{4ff}"
                                                                               "]+$"))));
    }

    void tornLineIsClosedFirst() {
        const QString folder = caseFolder();
        const QString path = folder + QStringLiteral("/h-u.jsonl");
        const QByteArray torn = "{\"v\":1,\"type\":\"start\",\"attempt\":\"0123";
        testfiles::writeFile(path, "{\"v\":1,\"type\":\"finish\"}\n" + torn);
        FolderDestination destination(folder, QStringLiteral("h"), QStringLiteral("u"));
        QString error;
        QVERIFY2(destination.deliver({"{\"v\":1,\"n\":1}", "{\"v\":1,\"n\":2}"}, error),
                 qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The torn piece stays in the file as a broken line of its own. Without the line end put
        // after it, the first new record would run on from it and a reader would lose that record
        // too.
        QCOMPARE(file.readAll(), "{\"v\":1,\"type\":\"finish\"}\n" + torn +
                                     "\n{\"v\":1,\"n\":1}\n{\"v\":1,\"n\":2}\n");
    }

    void aSendingCutShortIsNotAppendedTwice_data() {
        QTest::addColumn<QByteArray>("before"); // the file before the second sending
        QTest::addColumn<int>("firstSent");     // lines of the batch already there
        QTest::addColumn<QByteArray>("after");
        const QByteArray l1 = "{\"n\":1}", l2 = "{\"n\":2}", l3 = "{\"n\":3}";
        QTest::newRow("nothing there yet")
            << QByteArray() << 0 << l1 + '\n' + l2 + '\n' + l3 + '\n';
        QTest::newRow("the first two there") << l1 + '\n' + l2 + '\n'
                                             << 2 << l1 + '\n' + l2 + '\n' + l3 + '\n';
        QTest::newRow("all there") << l1 + '\n' + l2 + '\n' + l3 + '\n'
                                   << 3 << l1 + '\n' + l2 + '\n' + l3 + '\n';
        QTest::newRow("the first there, then a torn piece of the second")
            << l1 + "\n{\"n" << 1 << l1 + "\n{\"n\n" + l2 + '\n' + l3 + '\n';
        // Only lines at the end of the file can be the start of this batch. Here the file ends
        // with another record, so the three lines are appended and {"n":2} rightly stands there
        // twice.
        QTest::newRow("an earlier line equal to the last is not the batch")
            << l2 + '\n' + "{\"other\":1}\n"
            << 0 << l2 + '\n' + "{\"other\":1}\n" + l1 + '\n' + l2 + '\n' + l3 + '\n';
    }

    void aSendingCutShortIsNotAppendedTwice() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString folder = caseFolder();
        const QString path = folder + QStringLiteral("/h-u.jsonl");
        testfiles::writeFile(path, before);
        FolderDestination destination(folder, QStringLiteral("h"), QStringLiteral("u"));
        QString error;
        // The whole batch is handed over whatever the file holds, as after a kill between the
        // append and the clearing of the spool. The destination has to find the overlap by itself:
        // with two lines there, the file ends with three, not five.
        QVERIFY2(destination.deliver({"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}, error),
                 qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
    }

    void spoolDropsTornLinesAndStartsFresh() {
        journal::Spool spool(m_spool, QStringLiteral("s"));
        QString error;
        QVERIFY2(spool.append({"{\"n\":1}"}, error), qPrintable(error));
        // A power cut in the middle of the next append.
        QFile file(spool.filePath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"n\":");
        file.close();
        // Appended straight after the piece, this would give {"n":{"n":3}, one unreadable line,
        // and a good record would be lost with the torn one.
        QVERIFY2(spool.append({"{\"n\":3}"}, error), qPrintable(error));
        journal::Spool::Batch batch;
        QVERIFY(spool.take(batch, error));
        QCOMPARE(QList<QByteArray>(batch.lines.begin(), batch.lines.end()),
                 (QList<QByteArray>{"{\"n\":1}", "{\"n\":3}"}));
        // Taking a batch removes nothing, so records survive a sending that fails or is killed;
        // remove() is the separate step after success.
        QCOMPARE(spool.waiting(), 2);
        // A line appended after the take stays when the batch goes.
        QVERIFY(spool.append({"{\"n\":4}"}, error));
        // Removal goes by the batch's length in bytes, not by emptying the file, which would throw
        // away {"n":4}, appended since the take.
        QVERIFY(spool.remove(batch.bytes, error));
        QCOMPARE(spool.waiting(), 1);
        QVERIFY(spool.take(batch, error));
        QCOMPARE(batch.lines.front(), QByteArray("{\"n\":4}"));
        QCOMPARE(modeOf(spool.filePath()), 0600);
    }

    void theSpoolIsSentFirstAtTheNextStart() {
        // Earlier runs left records for a folder that was missing then.
        const QString parent = caseFolder();
        const QString folder = parent + QStringLiteral("/results");
        const auto earlier = attemptRecords(QStringLiteral("earlier"), 2);
        const auto later = attemptRecords(QStringLiteral("later"), 2);
        {
            Journal journal(m_spool, oneFolder(folder));
            for (const journal::Record& record : earlier)
                journal.add(record);
            QVERIFY(journal.waitDelivered(10s));
            const journal::DestinationState state = journal.states().front();
            // Two questions make four records. The folder's parent is missing and parents is
            // false, so the destination refuses, and the records must outlive this Journal in the
            // spool's files.
            QCOMPARE(state.waiting, int(earlier.size()));
            QVERIFY2(state.lastError.contains(parent), qPrintable(state.lastError));
        }
        QVERIFY(QDir().mkpath(parent));
        {
            Journal journal(m_spool, oneFolder(folder));
            for (const journal::Record& record : later)
                journal.add(record);
            QVERIFY(journal.waitDelivered(10s));
            QCOMPARE(journal.states().front().waiting, 0);
        }
        // The second Journal was given just the later records, so the earlier four can have come
        // only from the spool, and they must stand before the new ones.
        QCOMPARE(readJournal(folder + QStringLiteral("/pc-07-ivanova.jsonl")).lines,
                 linesOf(earlier) + linesOf(later));
    }

    void aFailingDestinationHoldsUpNoOther() {
        const QString good = caseFolder();
        const QString bad = caseFolder();
        testfiles::writeFile(bad, "a file where the folder should be");
        std::vector<std::unique_ptr<journal::Destination>> destinations;
        // The failing destination comes first on purpose: a loop that stopped at the first error
        // would leave the good one without records.
        destinations.push_back(
            std::make_unique<FolderDestination>(bad, QStringLiteral("h"), QStringLiteral("u")));
        destinations.push_back(
            std::make_unique<FolderDestination>(good, QStringLiteral("h"), QStringLiteral("u")));
        const auto records = attemptRecords(QStringLiteral("both"), 1);
        Journal journal(m_spool, std::move(destinations));
        for (const journal::Record& record : records)
            journal.add(record);
        QVERIFY(journal.waitDelivered(10s));
        const auto states = journal.states();
        QCOMPARE(states[0].waiting, int(records.size()));
        QCOMPARE(states[0].lastError, QStringLiteral("на месте папки %1 стоит файл").arg(bad));
        QCOMPARE(states[1].waiting, 0);
        QCOMPARE(readJournal(good + QStringLiteral("/h-u.jsonl")).lines, linesOf(records));
        // The status tells both.
        std::vector<std::unique_ptr<journal::Destination>> named;
        // The first destinations were moved into the journal. A new one with the same folder, host
        // and user stands for the same spool.
        named.push_back(
            std::make_unique<FolderDestination>(bad, QStringLiteral("h"), QStringLiteral("u")));
        const journal::StatusReport report = journal::journalStatus(m_spool, named);
        QCOMPARE(report.waiting, int(records.size()));
        QVERIFY2(report.text.contains(QStringLiteral("ждут отправки: 3")), qPrintable(report.text));
        QVERIFY2(report.text.contains(states[0].lastError), qPrintable(report.text));
    }

    void theFactoryFollowsTheSettings_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("folder"); // relative to the test folder; "" for no journal
        QTest::newRow("unset") << QByteArray("[journal]\naskName=true\n") << QString();
        QTest::newRow("empty") << QByteArray("[journal]\nfolder=\n") << QString();
        QTest::newRow("relative") << QByteArray("[journal]\nfolder=results\n")
                                  << QStringLiteral("results");
        // <local> is a mark for the test, not a path: the real folder depends on the case's data
        // home and is worked out in the final comparison.
        QTest::newRow("local") << QByteArray("[journal]\nfolder=local\n")
                               << QStringLiteral("<local>");
    }

    void theFactoryFollowsTheSettings() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, folder);
        const QString tests = caseFolder();
        testfiles::writeFile(tests + QStringLiteral("/kelto.ini"), ini);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tests + QStringLiteral("/data")));
        const auto destinations = journal::makeDestinations(platform::Settings::load(tests));
        // Put back before the checks, since a failing QVERIFY or QCOMPARE returns from the
        // function at once and would leave the changed value to later cases. The destination must
        // have settled its folder when it was made, as folder() is asked after this.
        qputenv("XDG_DATA_HOME", dataHome);
        if (folder.isEmpty()) {
            QVERIFY(destinations.empty());
            return;
        }
        QCOMPARE(destinations.size(), size_t(1));
        const auto* destination = dynamic_cast<FolderDestination*>(destinations.front().get());
        QVERIFY(destination);
        QCOMPARE(destination->folder(), folder == u"<local>"
                                            ? tests + QStringLiteral("/data/kelto/journal")
                                            : tests + u'/' + folder);
    }

    void recordValues() {
        const QString id = journal::newAttemptId();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(),
                 qPrintable(id));
        QVERIFY(journal::newAttemptId() != id);
        const QRegularExpression rfc3339(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        QVERIFY(rfc3339.match(journal::rfc3339Now()).hasMatch());
        const QDateTime moment(QDate(2026, 3, 2), QTime(9, 15, 4, 250), Qt::OffsetFromUTC,
                               3 * 3600);
        QCOMPARE(journal::rfc3339(moment), QStringLiteral("2026-03-02T09:15:04.250+03:00"));
        // -16200 seconds is four and a half hours west. The sign must be written once for hours
        // and minutes together, giving -04:30; dividing with signs would give -4 and -30.
        const QDateTime west(QDate(2026, 3, 2), QTime(1, 0), Qt::OffsetFromUTC, -16200);
        QCOMPARE(journal::rfc3339(west), QStringLiteral("2026-03-02T01:00:00.000-04:30"));
        // UTC is written as a numeric +00:00 and not as Z, so the times keep one form and one
        // length.
        QCOMPARE(journal::rfc3339(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)),
                 QStringLiteral("2026-01-01T00:00:00.000+00:00"));
    }
};

QTEST_GUILESS_MAIN(TestDelivery)
#include "test_delivery.moc"
