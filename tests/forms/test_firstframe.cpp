// The program's start with the menu first: the menu alone until its first frame, then the other
// four windows in their order, and every way from the menu to them working at any moment.

#include "controls/BitBtn.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "forms/FirstFrame.h"
#include "forms/Startup.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/_sprav.h"
#include "forms/main.h"
#include "graphics/MetafileClient.h"
#include "platform/Cp1251.h"
#include "quiz/TestState.h"
#include "tests/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testfiles::writeFile;

namespace {

QByteArray cp1251(const QString& text) {
    return QByteArray::fromStdString(platform::toCp1251(text));
}

QByteArray oneQuestionTest(const QString& title) {
    return cp1251(title + QStringLiteral("\r\n\\в\\\r\nВопрос?\r\n\\о\\\r\nа\r\nб\r\nв\r\nг\r\n"
                                         "\\к\\\r\n2\r\n"));
}

// Which windows exist, as "12345" with "-" for a missing one.
QString existing() {
    const QObject* forms[] = {Form1, Form2, Form3, Form4, Form5};
    QString result;
    for (int i = 0; i < 5; ++i)
        result += forms[i] ? QChar(u'1' + i) : QChar(u'-');
    return result;
}

// Counts the menu's paints from outside the window.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until done() holds; false when the watchdog (10 s) ran out first.
template <class F> bool runUntil(F done) {
    QElapsedTimer watchdog;
    watchdog.start();
    while (!done()) {
        if (watchdog.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void othersFollowTheFirstFrame_data();
    void othersFollowTheFirstFrame();
    void menuReachesOthersBeforeTheFrame_data();
    void menuReachesOthersBeforeTheFrame();
    void finishCreationOnce();
    void menuGoneBeforeItsFrame();
    void readyHelperStartsAfterTheFirstFrame();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_boxes;
    QString m_oldCurrent;
};

void TestFirstFrame::initTestCase() {
    platform::applyLook(*qApp);
    m_oldCurrent = QDir::currentPath();
}

void TestFirstFrame::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(m_dir->filePath(QStringLiteral("a.klt")), oneQuestionTest(QStringLiteral("Тема")));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("default.bmp")), "BMP"));
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_boxes.clear();
    // Each box says which windows existed and whether the menu was on the screen.
    platform::setErrorSink([this](const QString& text) {
        m_boxes << text + QStringLiteral(" | ") + existing() +
                       (Form1 && Form1->isVisible() ? QStringLiteral(" shown")
                                                    : QStringLiteral(" hidden"));
    });
    quiz::resetTestState();
}

void TestFirstFrame::cleanup() {
    destroyForms();
    platform::setErrorSink({});
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
}

void TestFirstFrame::othersFollowTheFirstFrame_data() {
    QTest::addColumn<bool>("withHelp");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("help text there") << true << QStringList();
    // The help file is read right after the menu's creation, before any window is shown: its
    // box comes while the menu is hidden, and the help window is created later without a box.
    QTest::newRow("help text missing")
        << false << QStringList{QStringLiteral("Cannot open file kelto.ref. | 1---- hidden")};
}

void TestFirstFrame::othersFollowTheFirstFrame() {
    QFETCH(bool, withHelp);
    QFETCH(QStringList, boxes);
    if (withHelp)
        writeFile(m_dir->filePath(QStringLiteral("kelto.ref")), cp1251(QStringLiteral("Помощь")));
    // A folder among the tests: its box comes while only the menu is being created.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("d.klt")));
    boxes.prepend(QStringLiteral("File access denied. | ----- hidden"));

    createMenuFirst();
    QCOMPARE(existing(), QStringLiteral("1----"));
    QCOMPARE(Form1->ListBox1->count(), 1);
    PaintCounter counter;
    Form1->installEventFilter(&counter);
    QStringList actions;
    afterFirstFrame(
        [&] { actions << existing() + QStringLiteral(" after %1 paints").arg(counter.paints); });
    afterFirstFrame([&] { actions << QStringLiteral("second"); });
    // Nothing follows before the menu is shown.
    QCoreApplication::processEvents();
    QCOMPARE(existing(), QStringLiteral("1----"));
    QVERIFY(actions.isEmpty());

    Form1->show();
    QVERIFY(runUntil([&] { return actions.size() == 2; }));
    Form1->removeEventFilter(&counter);
    QCOMPARE(actions,
             (QStringList{QStringLiteral("12345 after 1 paints"), QStringLiteral("second")}));
    QCOMPARE(m_boxes, boxes);
    for (QWidget* form : std::initializer_list<QWidget*>{Form2, Form3, Form4, Form5})
        QVERIFY(!form->isVisible());
    if (withHelp)
        QCOMPARE(Form5->Memo1->toPlainText(), QStringLiteral("Помощь"));

    // Once the frame has passed, an action runs at once.
    bool atOnce = false;
    afterFirstFrame([&] { atOnce = true; });
    QVERIFY(atOnce);
}

void TestFirstFrame::menuReachesOthersBeforeTheFrame_data() {
    QTest::addColumn<bool>("help");
    QTest::newRow("Справка") << true;
    QTest::newRow("Продолжить") << false;
}

void TestFirstFrame::menuReachesOthersBeforeTheFrame() {
    QFETCH(bool, help);
    writeFile(m_dir->filePath(QStringLiteral("kelto.ref")), cp1251(QStringLiteral("Помощь")));
    createMenuFirst();
    QCOMPARE(existing(), QStringLiteral("1----"));
    // A press before the menu has painted (a script's, or a screen reader's) finds the windows.
    QTest::mouseClick(help ? Form1->BitBtn3 : Form1->BitBtn1, Qt::LeftButton);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'|')));
    QCOMPARE(existing(), QStringLiteral("12345"));
    if (help) {
        QVERIFY(Form5->isVisible());
        QCOMPARE(Form5->Memo1->toPlainText(), QStringLiteral("Помощь"));
    } else {
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Тема"));
    }
}

void TestFirstFrame::finishCreationOnce() {
    createMenuFirst();
    finishCreation();
    QCOMPARE(existing(), QStringLiteral("12345"));
    const QList<QWidget*> made{Form2, Form3, Form4, Form5};
    bool ran = false;
    afterFirstFrame([&] { ran = true; });
    Form1->show();
    QVERIFY(runUntil([&] { return ran; }));
    // The first frame created nothing a second time.
    QCOMPARE((QList<QWidget*>{Form2, Form3, Form4, Form5}), made);
    finishCreation();
    QCOMPARE((QList<QWidget*>{Form2, Form3, Form4, Form5}), made);
    // Only the help text's box, once, from its read before any window was shown.
    QCOMPARE(m_boxes, QStringList{QStringLiteral("Cannot open file kelto.ref. | 1---- hidden")});
}

void TestFirstFrame::menuGoneBeforeItsFrame() {
    createMenuFirst();
    delete Form1;
    Form1 = nullptr;
    // Without the menu no window follows, neither asked for nor after a frame.
    finishCreation();
    QCoreApplication::processEvents();
    QCOMPARE(existing(), QStringLiteral("-----"));
    // The one box is the help file's, read right after the menu's creation.
    QCOMPARE(m_boxes, QStringList{QStringLiteral("Cannot open file kelto.ref. | 1---- hidden")});
}

// The program asks for a ready metafile helper once its menu is on screen (runMenu): none is
// started before the first frame, one right after it. (Last here: from then on one is kept
// ready.)
void TestFirstFrame::readyHelperStartsAfterTheFirstFrame() {
    const QString log = m_dir->filePath(QStringLiteral("started"));
    const QString stand = m_dir->filePath(QStringLiteral("logs its start"));
    writeFile(stand, "#!/bin/sh\necho \"$1\" >>'" + QFile::encodeName(log) + "'; cat >/dev/null\n");
    QVERIFY(QFile::setPermissions(stand, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    platform::setMetafileHelperPath(stand);
    createMenuFirst();
    afterFirstFrame(platform::prepareMetafileHelper);
    QTest::qWait(100);
    QVERIFY(!QFile::exists(log));
    Form1->show();
    const auto started = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    QVERIFY(runUntil([&] { return !started().isEmpty(); }));
    QCOMPARE(started(), QByteArray("--ahead"));
    platform::setMetafileHelperPath(QString());
}

QTEST_MAIN(TestFirstFrame)
#include "test_firstframe.moc"
