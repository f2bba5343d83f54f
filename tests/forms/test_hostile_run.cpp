// Hostile files in the folder, through the program's real path (the menu's scan, starting a
// test, its picture, the help) and through kelto-check: nothing blocks, nothing reads without
// end, each unreadable file is reported with its name, the menu and the windows stay usable
// afterwards and the folder is left as it was. A watchdog fails a case that hangs.

#include "RunFixture.h"

#include "forms/_sprav.h"
#include "graphics/MetafileHelperPath.h"
#include "graphics/Picture.h"
#include "platform/Cp1251.h"
#include "platform/SafeFile.h"
#include "quiz/TopicScan.h"
#include "tests/HostileFiles.h"
#include "tests/TestFiles.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextDocument>

#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace runfixture;
using namespace std::chrono_literals;

namespace {

const QString kGoodA = QStringLiteral("Хорошая А");
const QString kGoodZ = QStringLiteral("Хорошая Я");
const QColor kGoodPicture(200, 30, 30);
const QColor kDefaultPicture(30, 30, 200);

QStringList oneQuestion(const QString& title, const QString& picture) {
    return testFile(title,
                    {question({QStringLiteral("Вопрос?")},
                              {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"),
                               QStringLiteral("г")},
                              picture)},
                    QStringLiteral("1"));
}

// Every entry of a folder with its kind, size and time, read without opening any of them (a
// FIFO would block, the sparse file is 8 GB).
QStringList listing(const QString& dir) {
    QStringList entries;
    for (const QString& name : QDir(dir).entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        struct stat info {};
        ::lstat(QFile::encodeName(dir + QLatin1Char('/') + name).constData(), &info);
        entries << QStringLiteral("%1 %2 %3 %4.%5")
                       .arg(name)
                       .arg(info.st_mode, 0, 8)
                       .arg(info.st_size)
                       .arg(info.st_mtim.tv_sec)
                       .arg(info.st_mtim.tv_nsec);
    }
    return entries;
}

// The error boxes, each as its text and, after " / ", its informative text.
QStringList& boxes() {
    static QStringList recorded;
    return recorded;
}

void createRecordedWindows() {
    boxes().clear();
    platform::setErrorDetailSink([](const QString& text, const QString& detail) {
        boxes() << (detail.isEmpty() ? text : text + QStringLiteral(" / ") + detail);
    });
    platform::applyLook(*qApp);
    quiz::resetTestState();
    createForms();
}

void destroyRecordedWindows() {
    destroyForms();
    platform::setErrorDetailSink({});
}

QStringList menuTitles() {
    QStringList titles;
    for (int i = 0; i < Form1->ListBox1->count(); ++i)
        titles << Form1->ListBox1->item(i)->text();
    return titles;
}

// One question answered and the way back to the menu: the windows work.
void answerAndReturn() {
    QVERIFY(Form2->isVisible());
    answer(1);
    QVERIFY(Form3->isVisible());
    QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
    QVERIFY(Form1->isVisible());
}

struct CheckRun {
    bool finished = false;
    int exitCode = -1;
    QList<QJsonObject> lines;
    QString broken; // the first line that is not a whole JSON object
};

CheckRun runChecker(const QString& dir) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check"),
                  QStringList());
    CheckRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            if (run.broken.isEmpty())
                run.broken = QString::fromUtf8(line.left(200));
            continue;
        }
        run.lines << document.object();
    }
    return run;
}

// The checker run on dir's files as a child of this process alone, so that its own peak memory
// is known (the children's peak that getrusage gives is the largest of all of them): its exit
// code, its peak in KiB and its output lines.
struct MeasuredCheck {
    int exitCode = -1;
    long peakKb = 0;
    QList<QJsonObject> lines;
};

MeasuredCheck runCheckerMeasured(const QString& dir) {
    MeasuredCheck run;
    const QByteArray checker =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check"));
    const QByteArray output = QFile::encodeName(dir + QStringLiteral("/../check-output.json"));
    const QByteArray folder = QFile::encodeName(dir);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::chdir(folder.constData()) != 0)
            ::_exit(126);
        ::execl(checker.constData(), checker.constData(), "--json", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return run;
    run.exitCode = WEXITSTATUS(status);
    run.peakKb = usage.ru_maxrss;
    QFile file(QFile::decodeName(output));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                run.lines << QJsonDocument::fromJson(line).object();
    file.remove();
    return run;
}

} // namespace

class TestHostileRun : public QObject {
    Q_OBJECT

    QString m_previousDir;

private slots:
    void initTestCase() { m_previousDir = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_previousDir); }

    void hostileFile_data() {
        QTest::addColumn<QString>("entry"); // the hostile entry's name
        // fifo, zero, urandom, socket, tty, loop, sparse, title, bomb
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("startBoxes");
        QTest::addColumn<QStringList>("titles"); // the menu, in any order
        QTest::addColumn<QString>("start");      // the topic to start
        QTest::addColumn<QString>("startBox");   // its error box, or "" when it starts
        QTest::addColumn<QColor>("picture");     // the picture it shows when it starts
        QTest::addColumn<QString>("checkError"); // the checker's error for the entry ("" none)

        const QString denied = QStringLiteral("File access denied.");
        const auto deniedBox = [&](const QString& name) {
            return denied + QStringLiteral(" / Файл: ") + name +
                   QStringLiteral("\nФайл не открывается: нет доступа, или это не обычный "
                                  "файл. Сообщите учителю.");
        };
        const QStringList good{kGoodA, kGoodZ};
        const QString pictures = QStringLiteral("Рисунок");
        const QStringList withPictures{kGoodA, kGoodZ, pictures};
        for (const char* kind : {"fifo", "zero", "urandom", "socket", "tty", "loop"}) {
            const QString k = QLatin1String(kind);
            QTest::addRow("%s as test", kind)
                << "h.klt" << k << QStringList{deniedBox("h.klt")} << good << kGoodA << QString()
                << kGoodPicture << denied;
            QTest::addRow("%s as picture", kind)
                << "h.bmp" << k << QStringList() << withPictures << pictures << QString()
                << kDefaultPicture << QString();
            QTest::addRow("%s as help", kind)
                << "kelto.ref" << k << QStringList{deniedBox("kelto.ref")} << good << kGoodA
                << QString() << kGoodPicture << QString();
        }
        // A picture whose name the test gives in Windows-1251 ("Река.bmp"), stored under that
        // name's bytes (unpacked from a Windows archive) or its UTF-8 form, in either case.
        for (const char* onDisk : {"Река.bmp", "РЕКА.BMP", "река.bmp"})
            for (const char* kind : {"bytes on disk", "UTF-8 on disk"})
                QTest::addRow("%s as %s", kind, onDisk)
                    << QString::fromUtf8(onDisk) << QString::fromLatin1(kind) << QStringList()
                    << withPictures << pictures << QString() << kGoodPicture << QString();
        QTest::newRow("fifo as metafile") << "h.emf"
                                          << "fifo" << QStringList() << withPictures << pictures
                                          << QString() << kDefaultPicture << QString();
        QTest::newRow("8 GB sparse test between good ones")
            << "m.klt"
            << "sparse" << QStringList() << QStringList{kGoodA, QString(), kGoodZ} << QString()
            << QStringLiteral("Файл теста больше 256 МБ. / Файл: m.klt\nСообщите учителю.")
            << QColor() << "Файл теста больше 256 МБ.";
        QTest::newRow("20 MB title")
            << "m.klt"
            << "title" << QStringList() << QStringList{kGoodA, QString(4096, u'x'), kGoodZ}
            << QString(4096, u'x') << QString() << kDefaultPicture << QString();
        QTest::newRow("icon bomb") << "h.ico"
                                   << "bomb" << QStringList() << withPictures << pictures
                                   << QString() << QColor(0x80, 0x80, 0x80) << QString();
    }

    void hostileFile() {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        QFETCH(QStringList, startBoxes);
        QFETCH(QStringList, titles);
        QFETCH(QString, start);
        QFETCH(QString, startBox);
        QFETCH(QColor, picture);
        QFETCH(QString, checkError);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dir = folder.path();
        writeTest(dir, QStringLiteral("a.klt"), oneQuestion(kGoodA, QStringLiteral("a.bmp")));
        writeTest(dir, QStringLiteral("z.klt"), oneQuestion(kGoodZ, QStringLiteral("a.bmp")));
        writePicture(dir + QStringLiteral("/a.bmp"), kGoodPicture);
        writePicture(dir + QStringLiteral("/default.bmp"), kDefaultPicture);
        if (entry != QLatin1String("kelto.ref"))
            writeHelp(dir);
        // The picture's name as the test gives it; the entry is the name on disk.
        const bool named = kind.endsWith(QLatin1String("on disk"));
        const QString pictureName = named ? QStringLiteral("Река.bmp") : entry;
        if (entry.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive) ||
            entry.endsWith(QLatin1String(".emf")) || entry.endsWith(QLatin1String(".ico")))
            writeTest(dir, QStringLiteral("p.klt"),
                      oneQuestion(QStringLiteral("Рисунок"), pictureName));
        const QString path = dir + QLatin1Char('/') + entry;
        if (kind == QLatin1String("fifo"))
            hostile::makeFifo(path);
        else if (kind == QLatin1String("zero"))
            hostile::makeLink(path, "/dev/zero");
        else if (kind == QLatin1String("urandom"))
            hostile::makeLink(path, "/dev/urandom");
        else if (kind == QLatin1String("socket"))
            hostile::makeSocket(path);
        else if (kind == QLatin1String("tty"))
            hostile::makeLink(path, "/dev/tty");
        else if (kind == QLatin1String("loop"))
            hostile::makeLinkLoop(path);
        else if (kind == QLatin1String("UTF-8 on disk"))
            writePicture(path, kGoodPicture);
        else if (kind == QLatin1String("bytes on disk")) {
            // The name's Windows-1251 bytes, which are no UTF-8: written through the system.
            const QString utf8 = dir + QStringLiteral("/utf8.bmp");
            writePicture(utf8, kGoodPicture);
            const std::string bytes = platform::nativePath(dir) + '/' + platform::toCp1251(entry);
            QVERIFY(::rename(QFile::encodeName(utf8).constData(), bytes.c_str()) == 0);
        } else if (kind == QLatin1String("sparse"))
            hostile::makeSparse(path, qint64(8) << 30);
        else if (kind == QLatin1String("title"))
            testfiles::writeFile(path,
                                 QByteArray(20'000'000, 'x') + "\r\n" +
                                     QByteArray::fromStdString(platform::toCp1251(
                                         oneQuestion(QString(), QString()).mid(1).join("\r\n"))) +
                                     "\r\n");
        else if (kind == QLatin1String("bomb"))
            testfiles::writeFile(path, hostile::iconBomb());
        if (QTest::currentTestFailed())
            return;
        const QStringList before = listing(dir);

        hostile::Watchdog watchdog(QTest::currentDataTag(), 120s);
        QVERIFY(QDir::setCurrent(dir));
        createRecordedWindows();
        Form1->show();
        QCOMPARE(boxes(), startBoxes);
        QStringList shown = menuTitles();
        shown.sort();
        titles.sort();
        QCOMPARE(shown, titles);

        // The hostile topic (or a good one when the entry is not a test).
        boxes().clear();
        startTopic(start);
        if (!startBox.isEmpty()) {
            QCOMPARE(boxes(), QStringList{startBox});
            QVERIFY(Form1->isVisible());
        } else {
            QCOMPARE(boxes(), QStringList());
            QCOMPARE(shownPictureColour(), picture);
            answerAndReturn();
        }
        // The menu and the windows go on working.
        startTopic(kGoodA);
        QCOMPARE(shownPictureColour(), kGoodPicture);
        answerAndReturn();
        QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
        QVERIFY(Form5->isVisible());
        QCOMPARE(Form5->Memo1->toPlainText(),
                 entry == QLatin1String("kelto.ref") ? QString() : QStringLiteral("Справка"));
        QTest::mouseClick(Form1->BitBtn2, Qt::LeftButton);
        destroyRecordedWindows();
        QVERIFY(QDir::setCurrent(m_previousDir));
        QCOMPARE(listing(dir), before);

        // The checker: every line whole, each entry reported, no signal, no hang.
        const CheckRun run = runChecker(dir);
        QVERIFY2(run.finished, "kelto-check did not end normally");
        QVERIFY2(run.broken.isEmpty(), qPrintable(run.broken));
        QStringList reported;
        for (const QJsonObject& line : run.lines) {
            reported << line.value(QStringLiteral("file")).toString();
            if (line.value(QStringLiteral("file")).toString() == entry)
                QCOMPARE(line.value(QStringLiteral("error")).toString(), checkError);
        }
        for (const char* name : {"a.klt", "z.klt"})
            QVERIFY2(reported.contains(QLatin1String(name)), name);
        if (entry.endsWith(QLatin1String(".klt")))
            QVERIFY(reported.contains(entry));
        QCOMPARE(run.exitCode, checkError.isEmpty() ? 0 : 1);
        QCOMPARE(listing(dir), before);
    }

    // The help text at the window's capacity, of every shape, shows at the first "Справка"
    // without stalling the windows and within 64 MB; one byte more is refused at start-up.
    void helpAtCapacity_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("startBox");
        const qint64 capacity = kMemoCapacity;
        QTest::newRow("one line") << QByteArray("x") << capacity << QString();
        QTest::newRow("only line ends") << QByteArray("\n") << capacity << QString();
        QTest::newRow("only CR") << QByteArray("\r") << capacity << QString();
        QTest::newRow("long words") << QByteArray(1000, 'w') + ' ' << capacity << QString();
        QTest::newRow("one byte over")
            << QByteArray("x") << capacity + 1
            << QStringLiteral("Text exceeds memo capacity. / Файл справки слишком велик. Сообщите "
                              "учителю.");
    }
    void helpAtCapacity() {
        QFETCH(QByteArray, unit);
        QFETCH(qint64, bytes);
        QFETCH(QString, startBox);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dir = folder.path();
        writeTest(dir, QStringLiteral("a.klt"), oneQuestion(kGoodA, QStringLiteral("a.bmp")));
        writePicture(dir + QStringLiteral("/a.bmp"), kGoodPicture);
        writePicture(dir + QStringLiteral("/default.bmp"), kDefaultPicture);
        testfiles::writeFile(dir + QStringLiteral("/kelto.ref"),
                             unit.repeated(bytes / unit.size() + 1).left(bytes));
        hostile::Watchdog watchdog(QTest::currentDataTag(), 120s);
        QVERIFY(QDir::setCurrent(dir));
        // The memory from before the windows are made: the help text is read at start-up.
        const qint64 before = hostile::residentKb();
        hostile::resetPeakMemory();
        createRecordedWindows();
        Form1->show();
        QCOMPARE(boxes(), startBox.isEmpty() ? QStringList() : QStringList{startBox});
        QCoreApplication::processEvents();

        struct Painted : QObject {
            bool seen = false;
            bool eventFilter(QObject*, QEvent* event) override {
                seen = seen || event->type() == QEvent::Paint;
                return false;
            }
        } painted;
        Form5->Memo1->viewport()->installEventFilter(&painted);
        hostile::StallMeter stalls;
        QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
        while (!painted.seen)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 longest = stalls.longest();
        const qint64 grown = hostile::peakKb() - before;
        qInfo("first show: longest stall %lld ms; memory from before start-up %+lld KiB",
              static_cast<long long>(longest), static_cast<long long>(grown));
        QVERIFY(Form5->isVisible());
        // A line end at the very end starts no line.
        const bool endsWithLineEnd = unit.endsWith('\n') || unit.endsWith('\r');
        QCOMPARE(Form5->Memo1->document()->characterCount() - 1,
                 startBox.isEmpty() ? int(bytes) - (endsWithLineEnd ? 1 : 0) : 0);
        QVERIFY2(grown <= 64 << 10, qPrintable(QString::number(grown)));
        // A watchdog on the windows, not a measure of speed: a help text of megabytes froze
        // them for minutes; bench/bench_help.sh measures the time.
        QVERIFY2(longest < 2000, qPrintable(QString::number(longest)));
        Form5->Memo1->viewport()->removeEventFilter(&painted);
        destroyRecordedWindows();
        QVERIFY(QDir::setCurrent(m_previousDir));
    }

    // A test file of any content takes at most one and a half times its size while it is
    // loaded, in the program (the start through the menu) and in the checker, and a load that
    // fails gives its memory back at once: 64 MiB of nothing but line ends of any kind, or of
    // one line. A place kept per line took sixteen times the file.
    void memoryBoundedByTheFile_data() {
        QTest::addColumn<QByteArray>("head"); // the file's first lines
        QTest::addColumn<QByteArray>("unit"); // the rest of the file, repeated
        QTest::newRow("only LF") << QByteArray() << QByteArray("\n");
        QTest::newRow("only CR") << QByteArray() << QByteArray("\r");
        QTest::newRow("only CR LF") << QByteArray() << QByteArray("\r\n");
        QTest::newRow("one line") << QByteArray() << QByteArray("x");
        // The answers of one question run to the end of the file: each is stored.
        QTest::newRow("answers to the end")
            << QByteArray("T\r\n\\\xE2\\\r\nq\r\n\\\xEE\\\r\n") << QByteArray("\n");
    }
    void memoryBoundedByTheFile() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizers' shadow and quarantine are what peak memory would measure here, "
              "and a 64 MiB file through them outlasts the watchdog");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("the sanitizers' shadow and quarantine are what peak memory would measure here, "
              "and a 64 MiB file through them outlasts the watchdog");
#endif
#endif
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, unit);
        constexpr qint64 kFileBytes = qint64(64) << 20;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dir = folder.path();
        writeTest(dir, QStringLiteral("a.klt"), oneQuestion(kGoodA, QStringLiteral("a.bmp")));
        writePicture(dir + QStringLiteral("/a.bmp"), kGoodPicture);
        writePicture(dir + QStringLiteral("/default.bmp"), kDefaultPicture);
        writeHelp(dir);
        {
            QFile big(dir + QStringLiteral("/big.klt"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.write(head) == head.size());
            const QByteArray block = unit.repeated((1 << 20) / unit.size());
            for (qint64 written = head.size(); written < kFileBytes; written += block.size()) {
                const QByteArray part = block.left(kFileBytes - written);
                QVERIFY(big.write(part) == part.size());
            }
        }
        // Past the last line: the title is line 0, the parse reads on to the end.
        const qint64 lines =
            unit == "x" ? 1 : head.count('\n') + (kFileBytes - head.size()) / unit.size();
        const QString error = QStringLiteral("List index out of bounds (%1)").arg(lines);
        const QString errorBox = error + QStringLiteral(" / В папке нет тестов, или в файле теста "
                                                        "не хватает строк. Сообщите учителю.");
        const qint64 fileKb = QFileInfo(dir + QStringLiteral("/big.klt")).size() / 1024;
        hostile::Watchdog watchdog(QTest::currentDataTag(), 120s);
        QVERIFY(QDir::setCurrent(dir));
        createRecordedWindows();
        Form1->show();
        int row = -1;
        for (int i = 0; i < quiz::TopicFiles.count(); ++i)
            if (quiz::TopicFiles.get(i) == "big.klt")
                row = i;
        QVERIFY(row >= 0);
        boxes().clear();
        Form1->ListBox1->setCurrentRow(row);
        const qint64 before = hostile::residentKb();
        hostile::resetPeakMemory();
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
        const qint64 peak = hostile::peakKb() - before;
        const qint64 kept = hostile::residentKb() - before;
        qInfo("program: file %lld KiB, peak %+lld KiB (%.2f of the file), kept %+lld KiB",
              static_cast<long long>(fileKb), static_cast<long long>(peak),
              double(peak) / double(fileKb), static_cast<long long>(kept));
        QCOMPARE(boxes(), QStringList{errorBox});
        QVERIFY(Form1->isVisible());
        constexpr qint64 kConstantKb = 32 << 10;
        QVERIFY2(peak <= fileKb * 3 / 2 + kConstantKb, qPrintable(QString::number(peak)));
        QVERIFY2(kept <= 4 << 10, qPrintable(QString::number(kept)));
        // The menu goes on working.
        startTopic(kGoodA);
        QCOMPARE(shownPictureColour(), kGoodPicture);
        answerAndReturn();
        destroyRecordedWindows();
        QVERIFY(QDir::setCurrent(m_previousDir));

        // The checker, a process of its own.
        const MeasuredCheck run = runCheckerMeasured(dir);
        QCOMPARE(run.exitCode, 1);
        qInfo("checker: peak %ld KiB (%.2f of the file)", run.peakKb,
              double(run.peakKb) / double(fileKb));
        QVERIFY2(run.peakKb <= fileKb * 3 / 2 + (48 << 10),
                 qPrintable(QString::number(run.peakKb)));
        bool reported = false;
        for (const QJsonObject& line : run.lines)
            if (line.value(QStringLiteral("file")).toString() == QLatin1String("big.klt")) {
                QCOMPARE(line.value(QStringLiteral("error")).toString(), error);
                reported = true;
            }
        QVERIFY(reported);
    }

    // Pictures that take the helper a second each: while one is awaited the windows paint,
    // but no handler of any window runs, whatever starts it: a click or Enter on the menu, a
    // screen reader's press of the menu's buttons or toggle of an option, the clock's timer.
    // The test starts once, the menu is gone before the first question is drawn, the option
    // marked meanwhile is taken back, and the clock counts its ticks once the wait is over.
    void noSecondActionWhileAPictureIsAwaited() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dir = folder.path();
        const QString log = dir + QStringLiteral("/requests.log");
        QImage blue(platform::kPictureSize, QImage::Format_ARGB32_Premultiplied);
        blue.fill(Qt::blue);
        testfiles::writeFile(
            dir + QStringLiteral("/blue.raw"),
            QByteArray(reinterpret_cast<const char*>(blue.constBits()), blue.sizeInBytes()));
        const QString helper = dir + QStringLiteral("/slow-helper");
        testfiles::writeFile(helper, "#!/bin/sh\ncat >/dev/null; echo request >> '" +
                                         QFile::encodeName(log) + "'; sleep 1; cat '" +
                                         QFile::encodeName(dir + QStringLiteral("/blue.raw")) +
                                         "'\n");
        QVERIFY(QFile::setPermissions(helper, QFile::ReadOwner | QFile::ExeOwner));
        testfiles::writeFile(dir + QStringLiteral("/slow.wmf"), QByteArray(64, 'w'));
        const QStringList answers{QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"),
                                  QStringLiteral("г")};
        writeTest(
            dir, QStringLiteral("s.klt"),
            testFile(QStringLiteral("Медленная"),
                     {question({QStringLiteral("Первый?")}, answers, QStringLiteral("slow.wmf")),
                      question({QStringLiteral("Второй?")}, answers, QStringLiteral("slow.wmf"))},
                     QStringLiteral("11")));
        writePicture(dir + QStringLiteral("/default.bmp"), kDefaultPicture);
        writeHelp(dir);
        platform::setMetafileHelperPath(helper);
        hostile::Watchdog watchdog("the waits for pictures", 120s);
        QVERIFY(QDir::setCurrent(dir));
        createRecordedWindows();
        Form1->show();

        // Every 10 ms, from a timer of the test's own: while a picture is awaited (the helper
        // has its request, the press that asked for it has not returned), the intrusions (once
        // a wait) and what the windows show.
        struct Seen {
            int waits = 0;
            bool menuShown = false;
            bool helpShown = false;
            QStringList clock; // the clock's texts during the last wait
        } seen;
        bool waiting = false;
        const auto requests = [&log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
        };
        const auto press = [](QWidget* widget, const QString& action) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face && face->actionInterface());
            face->actionInterface()->doAction(action);
        };
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!waiting && requests() > seen.waits) {
                waiting = true;
                ++seen.waits;
                seen.clock.clear();
                QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
                QTest::keyClick(Form1, Qt::Key_Return);
                press(Form1->BitBtn1, QAccessibleActionInterface::pressAction());
                press(Form1->BitBtn3, QAccessibleActionInterface::pressAction());
                press(Form2->option(3), QAccessibleActionInterface::toggleAction());
                QTest::keyClick(Form2, Qt::Key_2);
            }
            if (!waiting)
                return;
            seen.menuShown = seen.menuShown || Form1->isVisible();
            seen.helpShown = seen.helpShown || Form5->isVisible();
            if (seen.clock.isEmpty() || seen.clock.last() != Form2->Edit1->text())
                seen.clock << Form2->Edit1->text();
        });
        probe.start();
        hostile::StallMeter stalls;

        startTopic(QStringLiteral("Медленная"));
        waiting = false;
        // What a screen reader's press set going (a click 100 ms later) has had its time.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCOMPARE(seen.waits, 1);
        QVERIFY(!seen.menuShown);
        QVERIFY(!Form1->isVisible());
        QVERIFY(!seen.helpShown);
        QVERIFY(!Form5->isVisible());
        QVERIFY(Form2->isVisible());
        QCOMPARE(shownPictureColour(), QColor(Qt::blue));
        for (int k = 1; k <= 4; ++k)
            QVERIFY2(!Form2->option(k)->isChecked(), qPrintable(QString::number(k)));
        QVERIFY(!Form2->BitBtn1->isEnabled());
        QCOMPARE(boxes(), QStringList());

        // The second question's picture is awaited with the clock running.
        const int secondsBefore = quiz::Seconds;
        QElapsedTimer answered;
        answered.start();
        answer(1);
        waiting = false;
        settle.restart();
        while (settle.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCOMPARE(seen.waits, 2);
        QCOMPARE(seen.clock.size(), 1); // no tick shown while the second was awaited
        QVERIFY2(quiz::Seconds - secondsBefore >= int(answered.elapsed() / 1000) - 1,
                 qPrintable(QStringLiteral("%1 s counted in %2 ms")
                                .arg(quiz::Seconds - secondsBefore)
                                .arg(answered.elapsed())));
        for (int k = 1; k <= 4; ++k)
            QVERIFY2(!Form2->option(k)->isChecked(), qPrintable(QString::number(k)));
        QVERIFY(Form2->isVisible());
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(requests(), 2); // one picture a question: one start
        const qint64 longest = stalls.longest();
        qInfo("longest stall of the windows: %lld ms", static_cast<long long>(longest));
        // A nested wait froze them for seconds; the quiet part of a wait is a tenth of that.
        QVERIFY2(longest < 1500, qPrintable(QString::number(longest)));
        probe.stop();
        destroyRecordedWindows();
        platform::setMetafileHelperPath({});
        QVERIFY(QDir::setCurrent(m_previousDir));
    }

    // A folder that cannot be read says so, where an empty menu said nothing.
    void unreadableFolder() {
        QTemporaryDir folder;
        const QString gone = folder.filePath(QStringLiteral("gone"));
        QStringList seen;
        quiz::forEachTopicEntry(
            gone, [&](quiz::Topic&& topic) { seen << QString::fromStdString(topic.file); },
            [&](const std::string& file, const platform::Exception& error) {
                seen << QString::fromStdString(file) + QStringLiteral(": ") + error.message();
            });
        QCOMPARE(seen, QStringList{gone + QStringLiteral(": Не удаётся открыть папку ") + gone});

        // A folder that may be entered but not read: the program as a learner without the
        // right to read it, or, under root, who reads everything, the checker as nobody.
        QVERIFY(QDir().mkdir(gone));
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeGroup |
                                                         QFile::ExeOther));
        QVERIFY(QFile::setPermissions(gone, QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                                QFile::ExeOther));
        const QString message = QStringLiteral("Не удаётся открыть папку ") + gone;
        if (::geteuid() != 0) {
            QVERIFY(QDir::setCurrent(gone));
            createRecordedWindows();
            QCOMPARE(boxes().value(0), message + QStringLiteral(". / Сообщите учителю."));
            QCOMPARE(Form1->ListBox1->count(), 0);
            destroyRecordedWindows();
            return;
        }
        // A copy of the checker beside the folder, where nobody may run it.
        const QString checker = folder.filePath(QStringLiteral("kelto-check"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check"),
                            checker));
        QProcess process;
        process.setWorkingDirectory(gone);
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), checker});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray out = process.readAllStandardOutput();
        QVERIFY2(process.exitCode() == 1, out + process.readAllStandardError());
        const QJsonObject line = QJsonDocument::fromJson(out).object();
        QCOMPARE(line.value(QStringLiteral("error")).toString(), message + QLatin1Char('.'));
    }
};

QTEST_MAIN(TestHostileRun)
#include "test_hostile_run.moc"
