// The topic menu and the program's start and end, driven through the real windows.

#include "controls/BitBtn.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "controls/crLabel.h"
#include "forms/Startup.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/_sprav.h"
#include "forms/main.h"
#include "platform/Cp1251.h"
#include "quiz/TestState.h"
#include "tests/TestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>

using testfiles::writeFile;

namespace {

// One entry of a test folder. The name is relative to that folder; for a name ending in "/"
// startIn makes a folder and leaves bytes unused.
struct FileSpec {
    QString name;
    QByteArray bytes;
};

// Turns a literal into the single-byte Cyrillic form in which these tests write their files, so
// the program has to decode it on reading.
QByteArray cp1251(const QString& text) {
    return QByteArray::fromStdString(platform::toCp1251(text));
}

// A small test of one question whose lines end in CR LF.
QByteArray oneQuestionTest(const QString& title) {
    return cp1251(title + QStringLiteral("\r\n\\в\\\r\nВопрос?\r\n\\о\\\r\nа\r\nб\r\nв\r\nг\r\n"
                                         "\\к\\\r\n2\r\n"));
}

// The fallback picture that every question without a picture of its own shows.
QByteArray defaultBmp() {
    // Drawn in memory, so the tests need no picture file from outside their own temporary folder.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Everything about a folder that a program could change: names, kinds, sizes, times, contents.
std::map<QString, QByteArray> snapshot(const QString& dir) {
    // The map is ordered by name, so two snapshots compare equal whatever order the folder lists
    // its entries in.
    std::map<QString, QByteArray> result;
    // Hidden and System are asked for as well, so that a dot file left behind would also show up
    // as a difference.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        // A file of 9 bytes gives "0 9 <milliseconds>" and then its hash; a folder starts with "1"
        // and has no hash. What lies inside a subfolder is not read.
        QByteArray facts = QByteArray::number(info.isDir()) + ' ' +
                           QByteArray::number(info.size()) + ' ' +
                           QByteArray::number(info.lastModified().toMSecsSinceEpoch());
        if (info.isFile()) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                facts += ' ' +
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        }
        result[info.fileName()] = facts;
    }
    return result;
}

// Rows in the order they are shown, so that a comparison checks the order of the titles as well as
// the titles.
QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList topicFiles() {
    QStringList names;
    // The stored names are bytes in the file system's encoding. Each view carries its own length,
    // so the size is passed along and no terminating zero is relied on.
    for (std::string_view name : quiz::TopicFiles.lines())
        names << QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
    return names;
}

// Qt promises no order for its top-level widgets, so the tests compare this list only with an
// empty one or with a single window.
QList<QWidget*> visibleWindows() {
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            shown << widget;
    }
    return shown;
}

// Ends in CR LF on purpose: helpTwice expects the help window to show the word without a line
// break after it.
const QByteArray kHelp = cp1251(QStringLiteral("Справка\r\n"));

} // namespace

// The windows (Form1 to Form5) and the quiz lists are globals, so each test builds them anew, by
// startIn or by hand, and Qt Test calls cleanup after each test function and each data row. The
// files differ from test to test, which is why the tests call startIn themselves instead of having
// a common init.
class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void startupInFolder();
    void layout_data();
    void layout();
    void windowSettings();
    void continueAndEnter_data();
    void continueAndEnter();
    void inertInputs_data();
    void inertInputs();
    void enterOnFocusedButton();
    void selectionStays();
    void helpTwice();
    void exitWithHelpOpen();
    void closeKeepsLists();

private:
    // Starts the program's windows in a fresh folder holding files (and folders, for names
    // ending in "/").
    void startIn(const QList<FileSpec>& files);

    // While a test runs this is also the process's current folder; cleanup steps out of it before
    // deleting it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The texts of the error boxes since the last startIn, in order. The sink gathers them, so
    // tests can compare them as a list.
    QStringList m_boxes;
    QString m_oldCurrent;
};

void TestMenu::initTestCase() {
    platform::applyLook(*qApp);
    // Has to be read before the first test changes the current folder, as cleanup returns here
    // each time.
    m_oldCurrent = QDir::currentPath();
}

void TestMenu::startIn(const QList<FileSpec>& files) {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const FileSpec& file : files) {
        // "d.klt/" becomes a folder named "d.klt": a name that looks like a test but cannot be
        // read as one.
        if (file.name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(m_dir->path()).mkdir(file.name.chopped(1)));
        else
            writeFile(QDir(m_dir->path()).filePath(file.name), file.bytes);
    }
    // The order from here on matters. The program looks for its files in the current folder, and
    // creating the windows already reads that folder and may report errors, so the folder, the
    // sink and the empty quiz state must all be in place before createForms.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_boxes.clear();
    platform::setErrorSink([this](const QString& text) { m_boxes << text; });
    quiz::resetTestState();
    createForms();
    QVERIFY(Form1 && Form2 && Form3 && Form4 && Form5);
}

void TestMenu::cleanup() {
    // The windows go first, while their folder is still there. The sink is then replaced because
    // it refers to this object's list, and the current folder is left before reset deletes it.
    destroyForms();
    platform::setErrorSink({});
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
}

// Does the work of startIn by hand, because startIn resets the quiz state and would wipe the
// leftovers that this test plants. It also needs a sink that looks at the windows as well as the
// text.
void TestMenu::startupInFolder() {
    // Leftovers that start-up must replace by empty lists.
    quiz::TestLines.append("old");
    quiz::Questions[3].Question.append("old");
    quiz::Questions[10].Answers.append("old");

    // The names cover an upper-case extension, a topic with an empty title, which still gets its
    // row, and a file with bare LF line ends. Written out of order they would prove nothing about
    // sorting by themselves; the capital B between small letters is what tells a case-blind order
    // from a byte order, where "B.KLT" would come first.
    const QMap<QString, QString> titles{{QStringLiteral("a.klt"), QStringLiteral("Тема А")},
                                        {QStringLiteral("B.KLT"), QStringLiteral("Тема Б")},
                                        {QStringLiteral("e.klt"), QString()},
                                        {QStringLiteral("lf.klt"), QStringLiteral("Тема В")}};
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString dir = m_dir->path();
    writeFile(dir + QStringLiteral("/a.klt"), oneQuestionTest(titles[QStringLiteral("a.klt")]));
    writeFile(dir + QStringLiteral("/B.KLT"), oneQuestionTest(titles[QStringLiteral("B.KLT")]));
    writeFile(dir + QStringLiteral("/e.klt"), oneQuestionTest(QString()));
    writeFile(dir + QStringLiteral("/lf.klt"),
              cp1251(QStringLiteral("Тема В\n\\в\\\nВопрос?\n\\о\\\nа\nб\nв\nг\n\\к\\\n1\n")));
    // Must not appear in the menu, as its extension is not that of a test.
    writeFile(dir + QStringLiteral("/notes.txt"), "not a test");
    writeFile(dir + QStringLiteral("/kelto.ref"), kHelp);
    QVERIFY(QDir(dir).mkdir(QStringLiteral("d.klt")));

    QVERIFY(QDir::setCurrent(dir));
    // Which windows exist while each error box is up tells the order of creation.
    QStringList boxes;
    // Adds a digit for each window that exists and a dash for each that does not: "125" with all
    // three there, "---" with none of them.
    platform::setErrorSink([&boxes](const QString& text) {
        boxes << text + QStringLiteral(" | ") + (Form1 ? "1" : "-") + (Form2 ? "2" : "-") +
                     (Form5 ? "5" : "-");
    });
    createForms();
    QVERIFY(Form1 && Form2 && Form3 && Form4 && Form5);

    // The folder is reported once, while the menu is being created, and left out.
    QCOMPARE(boxes, QStringList{QStringLiteral("File access denied. | ---")});

    // Name order without regard to case, whatever order the folder keeps them in.
    const QStringList expectedFiles{QStringLiteral("a.klt"), QStringLiteral("B.KLT"),
                                    QStringLiteral("e.klt"), QStringLiteral("lf.klt")};
    QCOMPARE(topicFiles(), expectedFiles);
    QStringList expectedTitles;
    // Row n of the list has to belong to entry n of the topic files, so the titles are put in the
    // order of the names: "Тема А", "Тема Б", an empty text, "Тема В".
    for (const QString& name : expectedFiles)
        expectedTitles << titles[name];
    QCOMPARE(entries(Form1->ListBox1), expectedTitles);
    QCOMPARE(Form1->selectedIndex(), 0);
    // A list widget keeps its selection and its current row apart, so both are checked.
    QCOMPARE(Form1->ListBox1->currentRow(), 0);

    QCOMPARE(quiz::TestLines.count(), 0);
    // Questions are counted from 1 here, up to and including kMaxQuestions.
    for (int i = 1; i <= quiz::kMaxQuestions; ++i) {
        QCOMPARE(quiz::Questions[size_t(i)].Question.count(), 0);
        QCOMPARE(quiz::Questions[size_t(i)].Answers.count(), 0);
    }

    // Creating the windows must show none of them; showing the menu is a separate step.
    QVERIFY(visibleWindows().isEmpty());
    Form1->show();
    QCOMPARE(visibleWindows(), QList<QWidget*>{Form1});
}

// Positions are x, y, width, height within the window. They fit the size of 573 by 221 that
// windowSettings checks: the list ends at 4 + 565 = 569 and the buttons at 192 + 25 = 217, which
// leaves 4 pixels at the right and at the bottom as well.
void TestMenu::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("list") << "ListBox1" << QRect(4, 32, 565, 145);
    QTest::newRow("bevel") << "Bevel1" << QRect(4, 184, 565, 9);
    QTest::newRow("exit") << "BitBtn2" << QRect(4, 192, 109, 25);
    QTest::newRow("help") << "BitBtn3" << QRect(232, 192, 109, 25);
    QTest::newRow("continue") << "BitBtn1" << QRect(460, 192, 109, 25);
}

void TestMenu::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    startIn({{QStringLiteral("kelto.ref"), kHelp}});
    // Found by object name, so renaming a control's object breaks this test even when its place is
    // unchanged.
    auto* control = Form1->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
}

void TestMenu::windowSettings() {
    startIn({{QStringLiteral("kelto.ref"), kHelp}});
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Проверка знаний"));
    QCOMPARE(Form1->size(), QSize(573, 221));
    // Equal limits are what keep the user from resizing the window.
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    // The four flags are tested together, so a single one of them being set is enough to fail.
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    // Qt returns -1 here for a font set in points, so this also proves that the size is fixed in
    // pixels and does not follow the screen's resolution.
    QCOMPARE(Form1->font().pixelSize(), 11);
    // family() gives the name asked for, not the font found, so the check holds where the font is
    // not installed.
    QCOMPARE(Form1->font().family(), QStringLiteral("MS Sans Serif"));

    QCOMPARE(Form1->crLabel1->caption(), QStringLiteral("Выбери тему:"));
    QCOMPARE(Form1->crLabel1->pos(), QPoint(222, 4));
    QCOMPARE(Form1->crLabel1->textStyle(), tsShadow);
    QCOMPARE(Form1->crLabel1->shadowDepth(), 1);
    QCOMPARE(Form1->crLabel1->fontColor(), platform::clNavy);
    QCOMPARE(Form1->crLabel1->shadowColor(), platform::clGray);
    QCOMPARE(Form1->crLabel1->labelFont().pixelSize(), 19);
    QVERIFY(Form1->crLabel1->labelFont().bold());

    QListWidget* list = Form1->ListBox1;
    QCOMPARE(list->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(list->font().pixelSize(), 15);
    QCOMPARE(list->palette().color(QPalette::Base), platform::toQColor(platform::clBtnFace));
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    // Sorting by the widget would move titles away from the order of the topic files.
    QVERIFY(!list->isSortingEnabled());
    // The folder holds no tests, so the list is empty, and Qt gives no height for a row that does
    // not exist. A blank row is added to have one to measure.
    list->addItem(QString());
    QCOMPARE(list->sizeHintForRow(0), 17);

    using platform::TBitBtnKind;
    QCOMPARE(Form1->BitBtn1->kind(), TBitBtnKind::bkOK);
    QCOMPARE(Form1->BitBtn1->caption(), QStringLiteral("Продолжить"));
    QVERIFY(Form1->BitBtn1->isDefault());
    QCOMPARE(Form1->BitBtn2->kind(), TBitBtnKind::bkAbort);
    QCOMPARE(Form1->BitBtn2->caption(), QStringLiteral("Выход"));
    QCOMPARE(Form1->BitBtn3->kind(), TBitBtnKind::bkHelp);
    QCOMPARE(Form1->BitBtn3->caption(), QStringLiteral("Справка"));

    // Tab order: the list, then Continue, Exit, Help, and round again.
    QList<QWidget*> order;
    QWidget* widget = Form1->ListBox1;
    do {
        // The focus chain also runs through widgets that Tab passes over, such as the inner parts
        // of the list, so only those accepting Tab focus are kept.
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget;
        widget = widget->nextInFocusChain();
    } while (widget != Form1->ListBox1);
    const QList<QWidget*> expected{Form1->ListBox1, Form1->BitBtn1, Form1->BitBtn2, Form1->BitBtn3};
    QCOMPARE(order.mid(order.indexOf(Form1->ListBox1), 4), expected);
    // The comparison above looks at four stops only; the count rules out a fifth.
    QCOMPARE(order.size(), 4);
}

// An empty box means that the test has to start; otherwise it is the text of the one error box
// expected. With no topics nothing is selected, which is where the index -1 in the message comes
// from.
void TestMenu::continueAndEnter_data() {
    QTest::addColumn<bool>("withTest");
    QTest::addColumn<bool>("removeFirst");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty list, button")
        << false << false << false << "List index out of bounds (-1)";
    QTest::newRow("empty list, Enter") << false << false << true << "List index out of bounds (-1)";
    QTest::newRow("file removed, button") << true << true << false << "Cannot open file t.klt.";
    QTest::newRow("file removed, Enter") << true << true << true << "Cannot open file t.klt.";
    QTest::newRow("test starts, button") << true << false << false << QString();
    QTest::newRow("test starts, Enter") << true << false << true << QString();
}

void TestMenu::continueAndEnter() {
    QFETCH(bool, withTest);
    QFETCH(bool, removeFirst);
    QFETCH(bool, byEnter);
    QFETCH(QString, box);

    QList<FileSpec> files{{QStringLiteral("kelto.ref"), kHelp}};
    // The picture goes with the test because its question names none, and starting it without the
    // fallback could not stay free of error boxes as the last two rows demand.
    if (withTest)
        files << FileSpec{QStringLiteral("t.klt"), oneQuestionTest(QStringLiteral("Тема Т"))}
              << FileSpec{QStringLiteral("default.bmp"), defaultBmp()};
    startIn(files);
    // Start-up has to be silent, so that a box seen later can only come from going on.
    QVERIFY(m_boxes.isEmpty());
    // Removed only after the menu was filled, so the topic is still listed while its file is gone.
    if (removeFirst)
        QVERIFY(QFile::remove(QStringLiteral("t.klt")));
    Form1->show();

    // The key goes to the list, not to the button: this checks that Enter reaches the default
    // button from there.
    if (byEnter)
        QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    else
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);

    if (box.isEmpty()) {
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'|')));
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Тема Т"));
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form1->isVisible());
    } else {
        // Exactly one box, after which the learner is still at the menu and can choose again.
        QCOMPARE(m_boxes, QStringList{box});
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form2->isVisible());
    }
}

void TestMenu::inertInputs_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Esc") << false;
    QTest::newRow("double click") << true;
}

// Esc must not close the menu, and a double click must not start the topic under it.
void TestMenu::inertInputs() {
    QFETCH(bool, doubleClick);
    startIn({{QStringLiteral("kelto.ref"), kHelp},
             {QStringLiteral("t.klt"), oneQuestionTest(QStringLiteral("Тема Т"))}});
    Form1->show();
    if (doubleClick) {
        QListWidget* list = Form1->ListBox1;
        // The row's rectangle is in the coordinates of the viewport, which is also the widget that
        // receives the mouse events.
        const QRect row = list->visualItemRect(list->item(0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    } else {
        QTest::keyClick(Form1->ListBox1, Qt::Key_Escape);
    }
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(visibleWindows(), QList<QWidget*>{Form1});
    // A started test puts its title on Form2, as continueAndEnter checks, so this would reveal a
    // start even if the window had not stayed visible.
    QVERIFY(Form2->windowTitle() != QStringLiteral("Тема Т"));
}

void TestMenu::enterOnFocusedButton() {
    startIn({{QStringLiteral("kelto.ref"), kHelp},
             {QStringLiteral("t.klt"), oneQuestionTest(QStringLiteral("Тема Т"))},
             {QStringLiteral("default.bmp"), defaultBmp()}});
    Form1->show();
    // Enter on a focused button presses that button, not the default one.
    QTest::keyClick(Form1->BitBtn3, Qt::Key_Return);
    QVERIFY(Form5->isVisible());
    QVERIFY(Form1->isVisible());
    QVERIFY(!Form2->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

// In single selection Qt normally lets a Ctrl+click or Ctrl+Space on the selected row clear the
// selection; here the row has to stay selected. The second row is used because start-up already
// selects the first, so index 1 can only come from the click.
void TestMenu::selectionStays() {
    startIn({{QStringLiteral("kelto.ref"), kHelp},
             {QStringLiteral("a.klt"), oneQuestionTest(QStringLiteral("А"))},
             {QStringLiteral("b.klt"), oneQuestionTest(QStringLiteral("Б"))}});
    Form1->show();
    QListWidget* list = Form1->ListBox1;
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(Form1->selectedIndex(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    QCOMPARE(Form1->selectedIndex(), 1);
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(Form1->selectedIndex(), 1);
}

void TestMenu::helpTwice() {
    startIn({{QStringLiteral("kelto.ref"), kHelp},
             {QStringLiteral("a.klt"), oneQuestionTest(QStringLiteral("А"))},
             {QStringLiteral("b.klt"), oneQuestionTest(QStringLiteral("Б"))}});
    Form1->show();

    int shows = 0;
    // Counts the times the help window is really shown. It overrides a virtual function and
    // declares no signals or slots, so it can be a local type without Q_OBJECT.
    struct ShowCounter : QObject {
        int* count;
        explicit ShowCounter(int* c)
            : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show)
                ++*count;
            // False lets the event go on to the window; the counter only watches.
            return false;
        }
    } counter(&shows);
    Form5->installEventFilter(&counter);

    QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
    QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
    // The second press finds the window already visible, so it brings no further show event.
    QCOMPARE(shows, 1);
    QVERIFY(Form5->isVisible());
    QCOMPARE(Form5->Memo1->toPlainText(), QStringLiteral("Справка"));
    QVERIFY(m_boxes.isEmpty());

    // Not modal: the menu goes on taking input.
    QVERIFY(!QApplication::activeModalWidget());
    // Start-up left row 0 selected, so one step down gives 1.
    QTest::keyClick(Form1->ListBox1, Qt::Key_Down);
    QCOMPARE(Form1->selectedIndex(), 1);

    // Closed, it is only hidden, and comes back once more with its text.
    QVERIFY(Form5->close());
    QVERIFY(!Form5->isVisible());
    QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
    QCOMPARE(shows, 2);
    QCOMPARE(Form5->Memo1->toPlainText(), QStringLiteral("Справка"));
    // The counter ends with this function, while Form5 lives on until cleanup.
    Form5->removeEventFilter(&counter);
}

void TestMenu::exitWithHelpOpen() {
    startIn({{QStringLiteral("kelto.ref"), kHelp},
             {QStringLiteral("a.klt"), oneQuestionTest(QStringLiteral("А"))},
             {QStringLiteral("d.klt/"), {}}});
    QCOMPARE(m_boxes, QStringList{QStringLiteral("File access denied.")});
    const auto before = snapshot(m_dir->path());
    // One topic before the run gives the count of 0 after it a meaning.
    QVERIFY(quiz::TopicFiles.count() == 1);

    bool helpWasOpen = false;
    bool watchdogFired = false;
    // runMenu does not return until the program ends, so the clicks are queued beforehand and
    // happen once its event loop runs.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
        // Only noted here and checked after the run: a failing QVERIFY inside the lambda would
        // leave just the lambda.
        helpWasOpen = Form5->isVisible();
        QTest::mouseClick(Form1->BitBtn2, Qt::LeftButton);
    });
    // If Exit does not end the loop, this ends it after ten seconds with code 99, so the test
    // fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        QCoreApplication::exit(99);
    });
    watchdog.start(10000);

    const int result = runMenu();
    watchdog.stop();
    QVERIFY(!watchdogFired);
    QCOMPARE(result, 0);
    QVERIFY(helpWasOpen);
    QVERIFY(!Form1->isVisible());

    // The lists are released once the program has ended; nothing in the folder changed.
    QCOMPARE(quiz::TopicFiles.count(), 0);
    // The earlier snapshot was taken after the test's own files were written, so a difference can
    // only come from the program's run.
    QCOMPARE(snapshot(m_dir->path()), before);
}

void TestMenu::closeKeepsLists() {
    startIn({{QStringLiteral("kelto.ref"), kHelp},
             {QStringLiteral("a.klt"), oneQuestionTest(QStringLiteral("А"))},
             {QStringLiteral("default.bmp"), defaultBmp()}});
    // Starts as false, so that true can only have been set by FormCloseQuery.
    bool canClose = false;
    Form1->FormCloseQuery(canClose);
    QVERIFY(canClose);
    // A close outside the program's run (one the system then calls off) must leave the lists
    // usable: the next Continue still finds its file.
    Form1->show();
    QVERIFY(Form1->close());
    QCOMPARE(topicFiles(), QStringList{QStringLiteral("a.klt")});
    // Closing hid the menu, so it is shown again before the click.
    Form1->show();
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'|')));
    QCOMPARE(Form2->windowTitle(), QStringLiteral("А"));
}

// Supplies a main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMenu)
#include "test_menu.moc"
