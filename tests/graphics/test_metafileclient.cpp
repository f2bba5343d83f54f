// The program survives whatever the metafile helper does: a crash, a hang, a failure, a wrong
// answer, an answer without end or processes of its own all come back as "Metafile is not
// valid"; the hang is cut off, and nothing of the helper's process group is left. The helper
// itself draws under its system-call filter, which kills it for any call but its answer.

#include "graphics/MetafileClient.h"
#include "graphics/MetafileProtocol.h"
#include "graphics/Picture.h"
#include "platform/Errors.h"
#include "tests/TestFiles.h"
#include "tests/graphics/HelperProcesses.h"
#include "tests/platform/Watchdog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include <cstdio>
#include <cstring>

using helperprocesses::liveProcessesOfGroup;

namespace {

// An answer as the helper gives it: the pixels, premultiplied ARGB, row after row.
QByteArray pixelsOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

QImage imageOf(const QByteArray& pixels, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.sizeInBytes() != pixels.size())
        return {};
    std::memcpy(image.bits(), pixels.constData(), std::size_t(pixels.size()));
    return image;
}

QByteArray requestFor(const QByteArray& format, QSize size, const QByteArray& bytes) {
    return QByteArray(platform::metafile_protocol::kMagic) + ' ' + format + ' ' +
           QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height()) + ' ' +
           QByteArray::number(bytes.size()) + '\n' + bytes;
}

QByteArray exampleFile(const char* name) {
    QFile file(QStringLiteral(KELTO_SOURCE_DIR "/examples/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMetafileClient : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A stand-in helper: a shell script with the given body. In the body, @DIR@ is the
    // test's folder.
    QString helper(const QString& name, QByteArray body) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        body.replace("@DIR@", QFile::encodeName(m_dir.path()));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Whether every process of the group whose number the stand-in wrote down has ended (the
    // kill is sent when the client returns; the processes end a moment later).
    bool noneLeftOfGroup() {
        QFile groupFile(m_dir.filePath("group"));
        if (!groupFile.open(QIODevice::ReadOnly))
            return false;
        const int group = groupFile.readAll().trimmed().toInt();
        if (group <= 1)
            return false;
        const QDeadlineTimer patience(10000);
        QList<int> left = liveProcessesOfGroup(group);
        while (!left.isEmpty() && !patience.hasExpired()) {
            QTest::qSleep(50);
            left = liveProcessesOfGroup(group);
        }
        if (!left.isEmpty())
            qWarning("%d processes of the helper's group left", int(left.size()));
        return left.isEmpty();
    }

    QString realHelper(const char* name) const {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile picture(m_dir.filePath("pic.wmf"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(64, '\1'));
        picture.close();
        testfiles::writeFile(m_dir.filePath("right.raw"), pixelsOf(QSize(200, 200), Qt::blue));
        QByteArray bad = pixelsOf(QSize(200, 200), Qt::blue);
        testfiles::writeFile(m_dir.filePath("byte-more.raw"), bad + 'x');
        bad.chop(1);
        testfiles::writeFile(m_dir.filePath("byte-less.raw"), bad);
    }

    void cleanup() { platform::setMetafileHelperPath({}); }

    void failingHelper_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("crashes") << QByteArray("cat >/dev/null; kill -SEGV $$");
        QTest::newRow("exits with an error") << QByteArray("cat >/dev/null; exit 3");
        QTest::newRow("answers nothing") << QByteArray("cat >/dev/null; exit 0");
        QTest::newRow("answers no picture") << QByteArray("cat >/dev/null; echo garbage");
        QTest::newRow("does not read its input") << QByteArray("exit 0");
        QTest::newRow("answers a byte too many")
            << QByteArray("cat >/dev/null; cat '@DIR@/byte-more.raw'");
        QTest::newRow("answers a byte too few")
            << QByteArray("cat >/dev/null; cat '@DIR@/byte-less.raw'");
        QTest::newRow("closes its output and stays") << QByteArray("exec >&-; exec sleep 60");
    }

    void failingHelper() {
        QFETCH(QByteArray, body);
        const Watchdog watchdog(60);
        platform::setMetafileHelperPath(helper(QTest::currentDataTag(), body));
        try {
            platform::loadPicture("pic.wmf", platform::kPictureSize, m_dir.path());
            QFAIL("the picture was accepted");
        } catch (const platform::EInvalidGraphic& e) {
            QCOMPARE(e.message(), QStringLiteral("Metafile is not valid"));
        }
    }

    // A picture of the wrong size is refused like any other wrong answer.
    void wrongSizeAnswer() {
        testfiles::writeFile(m_dir.filePath("small.raw"), pixelsOf(QSize(10, 10), Qt::red));
        platform::setMetafileHelperPath(
            helper("wrong-size", "cat >/dev/null; cat '@DIR@/small.raw'"));
        QVERIFY(platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200)).isNull());
    }

    // The stand-in proves the client itself works: a right answer is taken, and the request
    // reaches the helper as its header line and the metafile's bytes.
    void rightAnswer() {
        platform::setMetafileHelperPath(
            helper("right", "cat >'@DIR@/request'; cat '@DIR@/right.raw'"));
        const QByteArray bytes = QByteArray(64, '\1') + "metafile";
        const QImage image = platform::renderMetafile(bytes, "emf", QSize(200, 200));
        QCOMPARE(image.size(), QSize(200, 200));
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::blue));
        QFile request(m_dir.filePath("request"));
        QVERIFY(request.open(QIODevice::ReadOnly));
        QCOMPARE(request.readAll(), requestFor("emf", QSize(200, 200), bytes));
    }

    // The end of the output ends the answer: the helper's own end is not waited for, and the
    // helper is killed.
    void answerEndsWithTheOutput() {
        const Watchdog watchdog(60);
        QFile::remove(m_dir.filePath("group"));
        platform::setMetafileHelperPath(helper(
            "answers and stays",
            "echo $$ >'@DIR@/group'; cat >/dev/null; cat '@DIR@/right.raw'; exec >&-; sleep 60"));
        QElapsedTimer clock;
        clock.start();
        const QImage image = platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200));
        QVERIFY2(clock.elapsed() < platform::kMetafileTimeoutMs,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::blue));
        QVERIFY(noneLeftOfGroup());
    }

    // A helper that hangs is killed at its limit; the program goes on.
    void hangingHelperIsCutOff_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("hangs before reading") << QByteArray("exec sleep 60");
        QTest::newRow("sleeps after reading") << QByteArray("cat >/dev/null; exec sleep 60");
    }

    void hangingHelperIsCutOff() {
        QFETCH(QByteArray, body);
        const Watchdog watchdog(60);
        platform::setMetafileHelperPath(helper(QTest::currentDataTag(), body));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200)).isNull());
        // Well under the helper's own 60 s: the limit, not the helper, ended the wait.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }

    // A helper taken over by its picture: it writes without end, or starts processes of its
    // own that would outlive it. None of it reaches the program: the answer is cut at what a
    // picture of the size can be, without waiting for the time limit, and the helper's whole
    // process group is killed.
    void hostileHelper_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cutBeforeTimeLimit");
        QTest::newRow("floods its output")
            << QByteArray("echo $$ >'@DIR@/group'; cat >/dev/null; exec cat /dev/zero") << true;
        QTest::newRow("floods its output with pictures")
            << QByteArray("echo $$ >'@DIR@/group'; cat >/dev/null;"
                          " while :; do cat '@DIR@/right.raw'; done")
            << true;
        QTest::newRow("leaves a child behind")
            << QByteArray("echo $$ >'@DIR@/group'; cat >/dev/null; (sleep 60 &); sleep 60 &"
                          " exit 0")
            << true;
        QTest::newRow("answers, leaving a child behind")
            << QByteArray("echo $$ >'@DIR@/group'; cat >/dev/null; (exec sleep 60 &);"
                          " cat '@DIR@/right.raw'; exit 3")
            << true;
        QTest::newRow("forks many and hangs")
            << QByteArray("echo $$ >'@DIR@/group'; cat >/dev/null; i=0;"
                          " while [ $i -lt 40 ]; do (sleep 60 &); sleep 60 & i=$((i+1)); done;"
                          " exec sleep 60")
            << false;
    }

    void hostileHelper() {
        QFETCH(QByteArray, body);
        QFETCH(bool, cutBeforeTimeLimit);
        const Watchdog watchdog(60);
        QFile::remove(m_dir.filePath("group"));
        platform::setMetafileHelperPath(helper(QTest::currentDataTag(), body));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200)).isNull());
        if (cutBeforeTimeLimit)
            QVERIFY2(clock.elapsed() < platform::kMetafileTimeoutMs,
                     qPrintable(QString::number(clock.elapsed())));

        QVERIFY(noneLeftOfGroup());
    }

    // The helper under its filter: a forbidden call kills it on the spot (SIGSYS), a write to
    // its output goes through, and the picture is still drawn, text and fonts included.
    void filterKillsForbiddenCalls_data() {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<bool>("killed");
        QTest::newRow("open") << QByteArray("open") << false << true;
        QTest::newRow("open, started ahead") << QByteArray("open") << true << true;
        QTest::newRow("socket") << QByteArray("socket") << false << true;
        QTest::newRow("fork") << QByteArray("fork") << false << true;
        QTest::newRow("exec") << QByteArray("exec") << false << true;
        QTest::newRow("thread") << QByteArray("thread") << true << true;
        QTest::newRow("write") << QByteArray("write") << false << false;
        QTest::newRow("write, started ahead") << QByteArray("write") << true << false;
    }

    void filterKillsForbiddenCalls() {
        QFETCH(QByteArray, call);
        QFETCH(bool, ahead);
        QFETCH(bool, killed);
        const Watchdog watchdog(60);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELTO_PROBE_CALL"), QString::fromLatin1(call));
        probe.setProcessEnvironment(env);
        probe.setStandardErrorFile(QProcess::nullDevice());
        const QByteArray emf = exampleFile("krug.emf"); // circle, radius and letters
        QVERIFY(!emf.isEmpty());
        probe.start(
            realHelper("kelto-metafile-probe"),
            ahead ? QStringList{QString::fromLatin1(platform::metafile_protocol::kAheadArgument)}
                  : QStringList());
        QVERIFY(probe.waitForStarted());
        probe.write(requestFor("emf", QSize(200, 200), emf));
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished(30000));
        if (killed) {
            QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
            QCOMPARE(probe.exitCode(), SIGSYS);
            return;
        }
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        const QImage image = imageOf(probe.readAllStandardOutput(), QSize(200, 200));
        QCOMPARE(image.size(), QSize(200, 200));
        // The letters are drawn in black over the light fill.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 64 && qAlpha(image.pixel(x, y)) > 128;
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
    }

    // Started ahead of need, the helper still draws one picture per process: two pictures in
    // a row are drawn by two helpers, each started with its fonts made ready first.
    void preparedHelperDrawsOnePicture() {
        const Watchdog watchdog(60);
        QFile::remove(m_dir.filePath("started"));
        platform::setMetafileHelperPath(helper(
            "prepared", "echo \"$$ $1\" >>'@DIR@/started'; cat >/dev/null; cat '@DIR@/right.raw'"));
        platform::prepareMetafileHelper();
        for (int i = 0; i < 2; ++i) {
            const QImage image =
                platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200));
            QCOMPARE(image.pixelColor(10, 10), QColor(Qt::blue));
        }
        // Two used, and the third one waiting for the next picture (it may still be starting).
        QList<QByteArray> lines;
        for (const QDeadlineTimer patience(10000); lines.size() < 3 && !patience.hasExpired();) {
            QFile started(m_dir.filePath("started"));
            if (started.open(QIODevice::ReadOnly))
                lines = started.readAll().trimmed().split('\n');
            if (lines.size() < 3)
                QTest::qWait(20); // the next one is started from the event loop
        }
        QCOMPARE(lines.size(), 3);
        QSet<QByteArray> pids;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            QCOMPARE(fields.value(1), QByteArray(platform::metafile_protocol::kAheadArgument));
            pids << fields.value(0);
        }
        QCOMPARE(pids.size(), 3);
    }

    // The real helper, started ahead: a metafile with text, drawn under the filter.
    void preparedRealHelperDrawsText() {
        const Watchdog watchdog(60);
        platform::prepareMetafileHelper();
        const QImage image =
            platform::renderMetafile(exampleFile("krug.emf"), "emf", QSize(200, 200));
        QCOMPARE(image.size(), QSize(200, 200));
        int drawn = 0; // the circle's fill covers most of the square
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixelColor(x, y).alpha() > 0;
        QVERIFY2(drawn > 20000, qPrintable(QString::number(drawn)));
    }
};

QTEST_GUILESS_MAIN(TestMetafileClient)
#include "test_metafileclient.moc"
