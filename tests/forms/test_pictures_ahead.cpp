// Pictures drawn ahead through the real windows, with the metafile helper kept ready as the
// program keeps it: the first question's picture once the test is selected in the menu, each
// next one while the learner is on the question before. A picture shows at its question and
// never before, each is drawn once by a helper of its own, the order of the questions is the
// one a start without drawing ahead asks, and what turns out not to be needed (another test
// selected, a test file that no longer loads, a program that ends in the middle of a test)
// leaves no helper running and nothing on standard error. A helper that takes its whole time
// or crashes ends, as always, in the default picture, the windows painting meanwhile.
//
// A stand-in helper answers the colour that a picture's last word names, and writes down each
// request; HANG never answers, CRASH crashes.

#include "RunFixture.h"

#include "forms/RunState.h"
#include "graphics/MetafileClient.h"
#include "graphics/MetafileHelperPath.h"
#include "graphics/Picture.h"
#include "quiz/StartTest.h"
#include "tests/HostileFiles.h"
#include "tests/TestFiles.h"
#include "tests/graphics/HelperProcesses.h"

#include <QElapsedTimer>
#include <QProcess>

using namespace runfixture;
using namespace std::chrono_literals;
using helperprocesses::groupEnds;

namespace {

const QColor kDefaultColour(128, 128, 128);

constexpr const char* kChildFolder = "KELTO_AHEAD_CHILD_FOLDER";

QByteArray pixelsOf(QColor colour) {
    QImage image(platform::kPictureSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

const QStringList kAnswers{QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"),
                           QStringLiteral("г")};

// Four questions with these pictures. The first start after start-up asks them 1, 2, 4, 3.
QStringList fourQuestions(const QString& title, const QStringList& pictures) {
    QList<QStringList> blocks;
    for (int q = 1; q <= 4; ++q)
        blocks << question({QStringLiteral("Вопрос %1?").arg(q)}, kAnswers, pictures.value(q - 1));
    return testFile(title, blocks, QStringLiteral("1111"));
}

// The folder of the test: the pictures, the stand-in helper and the tests.
void writeFolder(const QString& dir) {
    for (const auto& [name, colour] :
         {std::pair{"green", QColor(Qt::green)}, std::pair{"blue", QColor(Qt::blue)},
          std::pair{"yellow", QColor(Qt::yellow)}}) {
        testfiles::writeFile(dir + QStringLiteral("/%1.raw").arg(QLatin1String(name)),
                             pixelsOf(colour));
        // A metafile whose last word names its colour.
        testfiles::writeFile(dir + QStringLiteral("/%1.wmf").arg(QLatin1String(name)),
                             QByteArray(64, '\1') + QByteArray(name).toUpper());
    }
    testfiles::writeFile(dir + QStringLiteral("/hang.wmf"), QByteArray(64, '\1') + "HANG");
    testfiles::writeFile(dir + QStringLiteral("/crash.wmf"), QByteArray(64, '\1') + "CRASH");
    writePicture(dir + QStringLiteral("/red.bmp"), Qt::red);
    writePicture(dir + QStringLiteral("/default.bmp"), kDefaultColour);
    writeHelp(dir);
    const QString helper = dir + QStringLiteral("/helper");
    testfiles::writeFile(helper, QByteArray("#!/bin/sh\n"
                                            "cat >'@DIR@/request.'$$\n"
                                            "word=$(tail -c 6 '@DIR@/request.'$$ | tr -cd A-Z)\n"
                                            "echo \"$$ $word\" >>'@DIR@/asked'\n"
                                            "case $word in\n"
                                            "  HANG) exec sleep 60 ;;\n"
                                            "  CRASH) kill -SEGV $$ ;;\n"
                                            "esac\n"
                                            "cat \"@DIR@/$(echo $word | tr A-Z a-z).raw\"\n"
                                            "echo $$ >>'@DIR@/answered'\n")
                                     .replace("@DIR@", QFile::encodeName(dir)));
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeTest(dir, QStringLiteral("colours.klt"),
              fourQuestions(QStringLiteral("Цвета"),
                            {QStringLiteral("green.wmf"), QStringLiteral("blue.wmf"),
                             QStringLiteral("red.bmp"), QStringLiteral("yellow.wmf")}));
    writeTest(dir, QStringLiteral("bitmaps.klt"),
              fourQuestions(QStringLiteral("Картинки"),
                            {QStringLiteral("red.bmp"), QStringLiteral("red.bmp"),
                             QStringLiteral("red.bmp"), QStringLiteral("red.bmp")}));
    writeTest(dir, QStringLiteral("krug.klt"),
              fourQuestions(QStringLiteral("Круг"),
                            {QStringLiteral("red.bmp"), QStringLiteral("krug.emf"),
                             QStringLiteral("red.bmp"), QStringLiteral("red.bmp")}));
    QFile::copy(QStringLiteral(KELTO_SOURCE_DIR "/examples/krug.emf"),
                dir + QStringLiteral("/krug.emf"));
}

// The hostile pictures at the first question (position 1) or at the second.
QString hostileTest(const QString& dir, const QString& picture, bool first) {
    const QString title = QStringLiteral("Плохая %1 %2").arg(picture).arg(first ? 1 : 2);
    QStringList pictures(4, QStringLiteral("red.bmp"));
    pictures[first ? 0 : 1] = picture;
    writeTest(dir, QStringLiteral("hostile-%1-%2.klt").arg(picture).arg(first ? 1 : 2),
              fourQuestions(title, pictures));
    return title;
}

void runEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The lines of a log that the stand-in writes.
QList<QByteArray> logLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

bool logReaches(const QString& path, int count, int patienceMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (logLines(path).size() < count && clock.elapsed() < patienceMs)
        runEvents(20);
    return logLines(path).size() >= count;
}

// The words asked for, in order.
QList<QByteArray> wordsAsked(const QString& dir) {
    QList<QByteArray> words;
    for (const QByteArray& line : logLines(dir + QStringLiteral("/asked")))
        words << line.split(' ').value(1);
    return words;
}

int lastGroupAsked(const QString& dir) {
    const QList<QByteArray> lines = logLines(dir + QStringLiteral("/asked"));
    return lines.isEmpty() ? 0 : lines.last().split(' ').value(0).toInt();
}

void selectTopic(const QString& title) {
    const QList<QListWidgetItem*> items = Form1->ListBox1->findItems(title, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    Form1->ListBox1->setCurrentItem(items.first());
}

// The colour in the middle of the picture as the question window paints it.
QColor paintedPictureColour() {
    const QImage painted = Form2->grab().toImage();
    const QPoint centre = Form2->Image1->mapTo(Form2, Form2->Image1->rect().center());
    return painted.pixelColor(centre);
}

// The child's part of abandonedInAnEndingProgram: the program, with its windows and its ready
// helper, starts the test whose second picture hangs, and ends while that picture is drawn
// ahead, the way the program ends: its event loop left, its windows destroyed, its
// application object gone.
int abandonInChild(int argc, char** argv) {
    quiz::resetTestState();
    QApplication app(argc, argv);
    const QString dir = qEnvironmentVariable(kChildFolder);
    QDir::setCurrent(dir);
    platform::setErrorSink(
        [](const QString& text) { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); });
    platform::setMetafileHelperPath(dir + QStringLiteral("/helper"));
    platform::applyLook(app);
    createForms();
    Form1->show();
    platform::prepareMetafileHelper();
    const QString title = QStringLiteral("Плохая hang.wmf 2");
    const QList<QListWidgetItem*> items = Form1->ListBox1->findItems(title, Qt::MatchExactly);
    if (items.size() != 1)
        return 2;
    Form1->ListBox1->setCurrentItem(items.first());
    runEvents(300);
    Form1->BitBtn1->click();
    if (!logReaches(dir + QStringLiteral("/asked"), 1))
        return 3;
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    const int result = QApplication::exec();
    releaseLists();
    destroyForms();
    return result;
}

} // namespace

class TestPicturesAhead : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_previousDir;

    QString dir() const { return m_folder.path(); }
    QString asked() const { return dir() + QStringLiteral("/asked"); }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        writeFolder(dir());
        for (const char* picture : {"hang.wmf", "crash.wmf"})
            for (bool first : {true, false})
                hostileTest(dir(), QLatin1String(picture), first);
        m_previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir()));
        platform::setMetafileHelperPath(dir() + QStringLiteral("/helper"));
        createWindows();
        // As the program does once its menu is on the screen.
        platform::prepareMetafileHelper();
    }

    void init() {
        QFile::remove(asked());
        QFile::remove(dir() + QStringLiteral("/answered"));
        platform::setMetafileHelperPath(dir() + QStringLiteral("/helper"));
        freshWindows();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    // What a wait left for the event loop (a tick of the clock held meanwhile) is done while
    // the windows that it is for still stand.
    void cleanup() { runEvents(50); }

    void cleanupTestCase() {
        leaveFolder(m_previousDir);
        platform::setMetafileHelperPath({});
    }

    // The first picture is drawn while the menu is up, each next one while the question before
    // is; every picture shows at its question, each drawn once, and the order is the start's.
    void eachPictureShowsAtItsQuestion() {
        hostile::Watchdog watchdog("the pictures drawn ahead", 120s);
        const QString answered = dir() + QStringLiteral("/answered");
        const QImage before = Form2->Image1->picture();
        selectTopic(QStringLiteral("Цвета"));
        QVERIFY(logReaches(answered, 1));
        runEvents(100);
        QCOMPARE(wordsAsked(dir()), QList<QByteArray>{"GREEN"});
        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form2->Image1->picture(), before);

        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
        QVERIFY(Form2->isVisible());
        QCOMPARE(shownPictureColour(), QColor(Qt::green));
        QCOMPARE(wordsAsked(dir()).size(), 1); // taken, not drawn again
        // The order and the generator's state are those of a start that draws nothing ahead.
        QCOMPARE(quiz::Order[1], 1);
        QCOMPARE(quiz::Order[2], 2);
        QCOMPARE(quiz::Order[3], 4);
        QCOMPARE(quiz::Order[4], 3);
        quiz::PositionArray identity{0, 1, 2, 3, 4};
        QCOMPARE(quiz::RandomSeed, quiz::shuffle(identity, {}, 4, 0).seed);

        // While the learner reads: the next one is drawn, and stays unseen.
        QVERIFY(logReaches(answered, 2));
        runEvents(100);
        QCOMPARE(wordsAsked(dir()), (QList<QByteArray>{"GREEN", "BLUE"}));
        QCOMPARE(shownPictureColour(), QColor(Qt::green));
        QCOMPARE(paintedPictureColour(), QColor(Qt::green));

        answer(1);
        QCOMPARE(shownPictureColour(), QColor(Qt::blue));
        QCOMPARE(paintedPictureColour(), QColor(Qt::blue));
        QCOMPARE(wordsAsked(dir()).size(), 2);
        QVERIFY(logReaches(answered, 3));
        runEvents(100);
        QCOMPARE(wordsAsked(dir()), (QList<QByteArray>{"GREEN", "BLUE", "YELLOW"}));
        QCOMPARE(paintedPictureColour(), QColor(Qt::blue));

        answer(1);
        QCOMPARE(shownPictureColour(), QColor(Qt::yellow));
        // The last one is a bitmap: nothing to draw ahead.
        runEvents(300);
        QCOMPARE(wordsAsked(dir()).size(), 3);
        answer(1);
        QCOMPARE(shownPictureColour(), QColor(Qt::red));
        answer(1);
        QVERIFY(Form3->isVisible());
        QCOMPARE(errors(), QStringList());
        // One helper a picture.
        QSet<QByteArray> helpers;
        for (const QByteArray& line : logLines(asked()))
            helpers << line.split(' ').value(0);
        QCOMPARE(helpers.size(), 3);
    }

    // The real helper draws ahead exactly what the question would have drawn for itself.
    void realHelperDrawsWhatTheQuestionWould() {
        hostile::Watchdog watchdog("the real helper's picture ahead", 120s);
        platform::setMetafileHelperPath({});
        startTopic(QStringLiteral("Круг"));
        QVERIFY(Form2->isVisible());
        runEvents(1000); // the second picture, drawn while the first question is read
        answer(1);
        const QImage shown = Form2->Image1->picture();
        QCOMPARE(errors(), QStringList());
        const QImage own = platform::loadPicture("krug.emf");
        QCOMPARE(shown.size(), own.size());
        QVERIFY(shown == own.convertToFormat(shown.format()));
        QVERIFY(shown != platform::loadPicture("default.bmp"));
    }

    // What turns out not to be needed is dropped at once: its helper, which would work until
    // its limit, is killed, and nothing of it shows.
    void notNeededIsDropped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("another test selected") << "select";
        QTest::newRow("the test no longer loads") << "break";
        QTest::newRow("the windows go in the middle of the test") << "destroy";
    }

    void notNeededIsDropped() {
        QFETCH(QString, how);
        hostile::Watchdog watchdog("a picture drawn ahead and dropped", 120s);
        const bool midTest = how == QLatin1String("destroy");
        const QString title = QStringLiteral("Плохая hang.wmf %1").arg(midTest ? 2 : 1);
        const QString file =
            dir() + QStringLiteral("/hostile-hang.wmf-%1.klt").arg(midTest ? 2 : 1);
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray kept = original.readAll();
        original.close();
        if (midTest)
            startTopic(title);
        else
            selectTopic(title);
        QVERIFY(logReaches(asked(), 1));
        const int group = lastGroupAsked(dir());
        QVERIFY(group > 1);
        QElapsedTimer clock;
        clock.start();
        if (how == QLatin1String("select")) {
            selectTopic(QStringLiteral("Картинки"));
            runEvents(300);
            startTopic(QStringLiteral("Картинки"));
            QCOMPARE(shownPictureColour(), QColor(Qt::red));
        } else if (how == QLatin1String("break")) {
            testfiles::writeFile(file, "Плохая\r\n\\x\\\r\n");
            QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
            QCOMPARE(errors().size(), 1);
            QVERIFY(Form1->isVisible());
        } else {
            QCOMPARE(shownPictureColour(), QColor(Qt::red));
            destroyForms();
        }
        QVERIFY(groupEnds(group, 3000));
        QVERIFY2(clock.elapsed() < platform::kMetafileTimeoutMs,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(wordsAsked(dir()), QList<QByteArray>{"HANG"});
        testfiles::writeFile(file, kept);
        if (how == QLatin1String("select"))
            QCOMPARE(errors(), QStringList());
    }

    // The program ends in the middle of a test while a picture is drawn ahead: it ends at once,
    // says nothing on standard error, and leaves no helper running.
    void abandonedInAnEndingProgram() {
        hostile::Watchdog watchdog("a program that ends in a test", 120s);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildFolder), dir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const qint64 took = clock.elapsed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QStringList said;
        for (const QByteArray& line : child.readAllStandardError().split('\n'))
            // The headless platform's own remark about window hints, nothing of the program.
            if (!line.isEmpty() && line != "This plugin does not support propagateSizeHints()")
                said << QString::fromLocal8Bit(line);
        QCOMPARE(said, QStringList());
        QCOMPARE(wordsAsked(dir()), QList<QByteArray>{"HANG"});
        QVERIFY(groupEnds(lastGroupAsked(dir()), 3000));
        // It did not wait for the helper's limit.
        QVERIFY2(took < 20000, qPrintable(QString::number(took)));
    }

    // A helper that takes its whole time, or crashes, with its picture drawn ahead: the question
    // shows the default picture, as it always has, with no error box; the windows paint while
    // the rest of the time is awaited, and nothing the learner does meanwhile is taken.
    void hostileHelperAhead_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("first");
        QTest::newRow("takes the whole time, first question") << "hang.wmf" << true;
        QTest::newRow("takes the whole time, next question") << "hang.wmf" << false;
        QTest::newRow("crashes, first question") << "crash.wmf" << true;
        QTest::newRow("crashes, next question") << "crash.wmf" << false;
    }

    void hostileHelperAhead() {
        QFETCH(QString, picture);
        QFETCH(bool, first);
        hostile::Watchdog watchdog("a hostile helper ahead", 120s);
        const QString title = QStringLiteral("Плохая %1 %2").arg(picture).arg(first ? 1 : 2);
        selectTopic(title);
        if (first)
            QVERIFY(logReaches(asked(), 1));
        hostile::StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        // A press on an option while the picture is awaited.
        QTimer intruder;
        intruder.setSingleShot(true);
        QObject::connect(&intruder, &QTimer::timeout, [] { markOption(3); });
        if (first) {
            intruder.start(300);
            QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
        } else {
            QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
            QCOMPARE(shownPictureColour(), QColor(Qt::red));
            QVERIFY(logReaches(asked(), 1));
            intruder.start(300);
            answer(1);
        }
        const qint64 waited = clock.elapsed();
        QVERIFY(Form2->isVisible());
        QCOMPARE(shownPictureColour(), kDefaultColour);
        QCOMPARE(errors(), QStringList());
        QCOMPARE(logLines(asked()).size(), 1);
        if (picture == QLatin1String("hang.wmf")) {
            // The limit counted from the request ahead, not again from the question.
            QVERIFY2(waited < platform::kMetafileTimeoutMs + 2000,
                     qPrintable(QString::number(waited)));
            for (int k = 1; k <= 4; ++k)
                QVERIFY2(!Form2->option(k)->isChecked(), qPrintable(QString::number(k)));
        }
        const qint64 longest = stalls.longest();
        QVERIFY2(longest < 1500, qPrintable(QString::number(longest)));
        QVERIFY(groupEnds(lastGroupAsked(dir()), 3000));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildFolder))
        return abandonInChild(argc, argv);
    QApplication app(argc, argv);
    TestPicturesAhead test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_pictures_ahead.moc"
