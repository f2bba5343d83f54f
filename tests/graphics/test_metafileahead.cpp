// A metafile drawn ahead of its question by the helper kept ready: the drawing is taken by the
// picture asked for later with the same bytes, format and size, and only by it; any other
// request drops it, killing its helper. The helper's limit counts from the request ahead, and
// a helper that hangs is killed at it whether anyone waits or not. Nothing is drawn ahead while
// no helper is kept ready. A stand-in helper tells which pictures it was asked for.

#include "graphics/MetafileClient.h"
#include "platform/HandlerHold.h"
#include "tests/TestFiles.h"
#include "tests/graphics/HelperProcesses.h"
#include "tests/platform/Watchdog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using helperprocesses::groupEnds;

namespace {

QByteArray pixelsOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

constexpr QSize kSize(200, 200);

// A metafile's bytes as the stand-in reads them: the word tells it what to do.
QByteArray metafile(const char* word) {
    return QByteArray(64, '\1') + word;
}

// Lets the event loop run, as the program's does while a learner reads a question.
void runEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

class TestMetafileAhead : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Lines of a log that the stand-in writes.
    QList<QByteArray> logLines(const char* name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // Waits, with the event loop running, until the log has count lines.
    bool logReaches(const char* name, int count, int patienceMs = 10000) const {
        const QDeadlineTimer patience(patienceMs);
        while (logLines(name).size() < count && !patience.hasExpired())
            runEvents(20);
        return logLines(name).size() >= count;
    }

    // The group (the helper's process number) that was asked for the picture with this word.
    int groupAskedFor(const QByteArray& word) const {
        for (const QByteArray& line : logLines("asked"))
            if (line.endsWith(' ' + word))
                return line.split(' ').value(0).toInt();
        return 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        testfiles::writeFile(path("blue.raw"), pixelsOf(kSize, Qt::blue));
        // Started: one line per helper. Asked: its number and the word of its request, before
        // it does what the word says: BLUE answers, SLOW answers after a second, HANG never
        // (asked for a WMF at 200 x 200; otherwise it answers), CRASH crashes.
        const QString helper = path("helper");
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n"
                              "echo $$ >>'@DIR@/started'\n"
                              "cat >'@DIR@/request.'$$\n"
                              "word=$(tail -c 5 '@DIR@/request.'$$ | tr -cd A-Z)\n"
                              "echo \"$$ $word\" >>'@DIR@/asked'\n"
                              "case $word in\n"
                              "  SLOW) sleep 1 ;;\n"
                              "  HANG) head -n 1 '@DIR@/request.'$$ |"
                              " grep -q '^KMF1 wmf 200 200 ' && exec sleep 60 ;;\n"
                              "  CRASH) kill -SEGV $$ ;;\n"
                              "esac\n"
                              "cat '@DIR@/blue.raw'\n")
                       .replace("@DIR@", QFile::encodeName(m_dir.path())));
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        platform::setMetafileHelperPath(helper);
    }

    void init() {
        QFile::remove(path("started"));
        QFile::remove(path("asked"));
    }

    void cleanup() { platform::dropMetafileAhead(); }

    void cleanupTestCase() { platform::setMetafileHelperPath({}); }

    // First, before any helper is kept ready: nothing is started for a picture ahead, and the
    // picture is drawn when asked, by a helper of its own.
    void nothingAheadWithoutAReadyHelper() {
        const Watchdog watchdog(60);
        QVERIFY(!platform::metafileHelperPrepared());
        platform::drawMetafileAhead(metafile("BLUE"), "wmf", kSize);
        runEvents(300);
        QCOMPARE(logLines("started").size(), 0);
        const QImage image = platform::renderMetafile(metafile("BLUE"), "wmf", kSize);
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(logLines("asked").size(), 1);
    }

    // The picture asked for later takes the drawing when it is the same request; any other
    // request is drawn by a helper of its own, and the one drawn ahead is dropped: its helper,
    // still at work (it would be until its limit), is killed.
    void takenOnlyBySameRequest_data() {
        QTest::addColumn<QByteArray>("aheadWord");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("drawn"); // a picture of the size comes back
        QTest::newRow("the same picture")
            << QByteArray("SLOW") << QByteArray("SLOW") << QByteArray("wmf") << kSize << true;
        QTest::newRow("other bytes")
            << QByteArray("HANG") << QByteArray("BLUE") << QByteArray("wmf") << kSize << true;
        QTest::newRow("other format")
            << QByteArray("HANG") << QByteArray("HANG") << QByteArray("emf") << kSize << true;
        // The stand-in answers 200 x 200 whatever it is asked.
        QTest::newRow("other size") << QByteArray("HANG") << QByteArray("HANG") << QByteArray("wmf")
                                    << QSize(100, 200) << false;
    }

    void takenOnlyBySameRequest() {
        QFETCH(QByteArray, aheadWord);
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(bool, drawn);
        const Watchdog watchdog(60);
        platform::prepareMetafileHelper();
        platform::drawMetafileAhead(metafile(aheadWord.constData()), "wmf", kSize);
        QVERIFY(logReaches("asked", 1));
        const int ahead = groupAskedFor(aheadWord);
        QVERIFY(ahead > 1);
        const bool same = word == aheadWord && format == "wmf" && size == kSize;
        const QImage image = platform::renderMetafile(metafile(word.constData()), format, size);
        QCOMPARE(image.isNull(), !drawn);
        if (drawn)
            QCOMPARE(image.pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(logLines("asked").size(), same ? 1 : 2);
        // Well before the limit of the one drawn ahead: it was killed when it was dropped.
        QVERIFY(groupEnds(ahead, 3000));
    }

    // An answer not yet whole is waited for as any picture is: the windows' events go on, no
    // handler runs meanwhile, and the answer is taken once it comes.
    void waitedForWhenNotReady() {
        const Watchdog watchdog(60);
        platform::prepareMetafileHelper();
        platform::drawMetafileAhead(metafile("SLOW"), "emf", kSize);
        int ticks = 0;
        int heldTicks = 0;
        QTimer clock;
        connect(&clock, &QTimer::timeout, [&] {
            ++ticks;
            heldTicks += platform::handlersHeld();
        });
        clock.start(50);
        QElapsedTimer waited;
        waited.start();
        const QImage image = platform::renderMetafile(metafile("SLOW"), "emf", kSize);
        const qint64 elapsed = waited.elapsed();
        clock.stop();
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(logLines("asked").size(), 1);
        QVERIFY2(elapsed > 500 && elapsed < platform::kMetafileTimeoutMs,
                 qPrintable(QString::number(elapsed)));
        QVERIFY2(ticks >= 5 && heldTicks == ticks,
                 qPrintable(QStringLiteral("%1 ticks, %2 held").arg(ticks).arg(heldTicks)));
        QVERIFY(!platform::handlersHeld());
    }

    // A helper that takes its whole time is killed at its limit, counted from the request ahead,
    // with no one waiting; the picture asked for afterwards has no answer and no wait. A helper
    // that crashes has none either.
    void failedAheadHasNoAnswer_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("readingMs"); // how long the learner reads the question before
        QTest::newRow("takes the whole time")
            << QByteArray("HANG") << platform::kMetafileTimeoutMs + 500;
        QTest::newRow("crashes") << QByteArray("CRASH") << 500;
    }

    void failedAheadHasNoAnswer() {
        QFETCH(QByteArray, word);
        QFETCH(int, readingMs);
        const Watchdog watchdog(60);
        platform::prepareMetafileHelper();
        platform::drawMetafileAhead(metafile(word.constData()), "wmf", kSize);
        QVERIFY(logReaches("asked", 1));
        const int ahead = groupAskedFor(word);
        runEvents(readingMs);
        // Gone before anyone asked for the picture.
        QVERIFY(helperprocesses::liveProcessesOfGroup(ahead).isEmpty());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(platform::renderMetafile(metafile(word.constData()), "wmf", kSize).isNull());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(logLines("asked").size(), 1);
    }

    // Dropped, or replaced by another picture ahead: the helper at work is killed at once.
    void droppedAheadKillsItsHelper_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("dropped") << false;
        QTest::newRow("replaced") << true;
    }

    void droppedAheadKillsItsHelper() {
        QFETCH(bool, replaced);
        const Watchdog watchdog(60);
        platform::prepareMetafileHelper();
        platform::drawMetafileAhead(metafile("HANG"), "wmf", kSize);
        QVERIFY(logReaches("asked", 1));
        const int ahead = groupAskedFor("HANG");
        if (replaced)
            platform::drawMetafileAhead(metafile("BLUE"), "wmf", kSize);
        else
            platform::dropMetafileAhead();
        QVERIFY(groupEnds(ahead, 3000));
        if (replaced) {
            QVERIFY(logReaches("asked", 2));
            const QImage image = platform::renderMetafile(metafile("BLUE"), "wmf", kSize);
            QCOMPARE(image.pixelColor(5, 5), QColor(Qt::blue));
            QCOMPARE(logLines("asked").size(), 2);
        }
    }
};

QTEST_MAIN(TestMetafileAhead)
#include "test_metafileahead.moc"
