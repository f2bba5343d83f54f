// Reading a journal file whose disk fails part-way through it: what was read before the failure
// is kept, the failure is said, nothing after it is taken, and the next reading starts again
// after the last line read, on one thread or many.

#include "journal/FolderSource.h"
#include "journal/JournalReader.h"
#include "tests/journal/Processes.h"

#include <QTemporaryDir>
#include <QTest>

using namespace journal;

class TestFailingReads : public QObject {
    Q_OBJECT
private slots:
    void aReadErrorStopsTheFileWhereItFailed() {
        // Lines of a hundred bytes over three and a half of the stretches that one thread
        // reads; the disk has a bad place in the third, and reads again after it.
        constexpr qint64 stretch = qint64(FolderPieces::kPieceBytes);
        constexpr qint64 size = 3 * stretch + stretch / 2, failAt = 2 * stretch + 1000;
        QTemporaryDir dir;
        const QString mount = dir.filePath(QStringLiteral("journal"));
        processes::FuseMount disk(QStringLiteral("badreadfs"), mount,
                                  {QString::number(size), QString::number(failAt)});
        if (!disk.unusable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no failing file system: ") + disk.unusable()));
        for (const int threads : {1, 4}) {
            FolderSource source(mount);
            JournalStore store;
            QString error;
            QVERIFY(readJournal(source, store, {UnfinishedLines::Take, threads}, error));
            // Every line of the first stretch, none that reaches the bad place: the reading of
            // the file stops at the first stretch that fails, and no stretch after it counts.
            const std::uint64_t lines = store.counts().lines;
            QVERIFY2(lines >= std::uint64_t(stretch / 100) && lines <= std::uint64_t(failAt / 100),
                     qPrintable(QString::number(lines)));
            QCOMPARE(store.warnings().size(), size_t(1));
            const QString said = store.warnings().front().text();
            QVERIFY2(said.startsWith(QStringLiteral("pc01-ivanov.jsonl: ошибка чтения: ")),
                     qPrintable(said));
            // Again: the same failure, and nothing read twice.
            QVERIFY(readJournal(source, store, {UnfinishedLines::Take, threads}, error));
            QCOMPARE(store.counts().lines, lines);
            QCOMPARE(store.warnings().size(), size_t(2));
            QCOMPARE(store.warnings().back().text(), said);
        }
    }
};

QTEST_GUILESS_MAIN(TestFailingReads)
#include "test_failing_reads.moc"
