// The results window filled from a finished test: the two shares, the time, the gauge and the
// grade with its colours; and the layout of the three windows of a test run.

#include "RunFixture.h"

#include "controls/TImage.h"
#include "controls/TopLineBevel.h"
#include "controls/crGauge.h"
#include "controls/crprgbar.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>

using namespace runfixture;
using platform::TColor;

// Calls ShowResults() on counts set by hand, with no questions asked, and compares what it leaves
// in Form2 and Form3; the remaining tests read properties of the windows as they stand. One set of
// windows serves the whole class, and init() puts the shared quiz state, the visibility and the
// timer back before each data row. A slot ending in _data fills a table whose rows Qt Test feeds
// one by one to the slot of the same name without the suffix. These tables hold widget pointers
// and values read from live windows, so they depend on initTestCase() having created them.
class TestResultsWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { createWindows(); }
    // The windows must outlive the last test, since the rows of layout() and windows() hold bare
    // pointers to them.
    void cleanupTestCase() { destroyWindows(); }

    // Every test from the state of a fresh program, with every window hidden.
    void init() {
        // The question counts belong to the quiz namespace and not to a window, so hiding the
        // windows would leave the numbers of the previous row in place.
        quiz::resetTestState();
        for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form2, Form3, Form4})
            window->hide();
        // Hiding a window does not stop its timer. A grades() row that fails at its first check
        // returns with the clock still running, and this keeps it from ticking into the next test.
        Form2->setTimer1Enabled(false);
    }

    // Each share is cut down to a whole percent on its own, so the two need not add up to 100: 8
    // right of 9 gives 800 / 9 = 88 and 100 / 9 = 11, together 99. The rows also close in on the
    // grade limits: 90 earns a 5 and 88 a 4, 70 earns a 4 and 66 a 3, 50 earns a 3 and 40 a 2.
    void grades_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("grade");
        QTest::addColumn<TColor>("font");
        QTest::addColumn<TColor>("shadow");
        // The colours come in two pairs: green with a lime shadow for grades 4 and 5, maroon with
        // a red shadow for 2 and 3.
        const TColor green = platform::clGreen, lime = platform::clLime;
        const TColor maroon = platform::clMaroon, red = platform::clRed;
        QTest::newRow("10, 9 right") << 10 << 9 << 90 << 10 << 5 << green << lime;
        QTest::newRow("10, 10 right") << 10 << 10 << 100 << 0 << 5 << green << lime;
        // Working out the wrong share as 100 minus the right one would give 12 here and fail the
        // row.
        QTest::newRow("9, 8 right") << 9 << 8 << 88 << 11 << 4 << green << lime;
        QTest::newRow("10, 7 right") << 10 << 7 << 70 << 30 << 4 << green << lime;
        QTest::newRow("7, 5 right") << 7 << 5 << 71 << 28 << 4 << green << lime;
        QTest::newRow("6, 4 right") << 6 << 4 << 66 << 33 << 3 << maroon << red;
        // The same fraction as 4 of 6, so a different count of questions must not change the
        // shares or the grade.
        QTest::newRow("3, 2 right") << 3 << 2 << 66 << 33 << 3 << maroon << red;
        QTest::newRow("10, 5 right") << 10 << 5 << 50 << 50 << 3 << maroon << red;
        QTest::newRow("10, 4 right") << 10 << 4 << 40 << 60 << 2 << maroon << red;
        // With a single question only the two ends of the scale can occur, 100 with a 5 and 0 with
        // a 2.
        QTest::newRow("1, 1 right") << 1 << 1 << 100 << 0 << 5 << green << lime;
        QTest::newRow("1, 0 right") << 1 << 0 << 0 << 100 << 2 << maroon << red;
    }

    // The windows start in the opposite of the expected state: results hidden, question window up,
    // clock running. The checks after the call can therefore pass only if ShowResults() made each
    // of these changes itself.
    void grades() {
        QFETCH(int, count);
        QFETCH(int, correct);
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(int, grade);
        QFETCH(TColor, font);
        QFETCH(TColor, shadow);

        Form3->hide();
        Form2->show();
        Form2->setTimer1Enabled(true);
        // A time other than zero proves the order of steps inside ShowResults(): the clock text
        // has to reach crLabel5 before the clock goes back to 00:00:00, or the results would show
        // zeros.
        Form2->Edit1->setText(QStringLiteral("00:01:07"));
        quiz::QuestionCount = count;
        quiz::CorrectCount = correct;
        Run->ShowResults();

        QVERIFY(!Form2->Timer1->isActive());
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        // Only %1 is a place marker here; the last percent sign has no digit after it and stays as
        // text, so 88 gives "88%".
        QCOMPARE(Form3->crLabel1->caption(), QStringLiteral("Правильных ответов: %1%").arg(right));
        QCOMPARE(Form3->crLabel2->caption(),
                 QStringLiteral("Неправильных ответов: %1%").arg(wrong));
        QCOMPARE(Form3->crLabel5->caption(), QStringLiteral("Затраченное время: 00:01:07"));
        // The gauge takes the share of right answers, the same truncated number as crLabel1 and
        // not a finer one.
        QCOMPARE(Form3->crGauge1->progress(), right);
        QCOMPARE(Form3->crLabel4->caption(), QString::number(grade));
        // The digit and the two words beside it change colour together, so all three are checked
        // against the same pair.
        for (TcrLabel* label : {Form3->crLabel4, Form3->crLabel6, Form3->crLabel3}) {
            QCOMPARE(label->fontColor(), font);
            QCOMPARE(label->shadowColor(), shadow);
        }
        // The three result lines keep their own colours whatever the grade.
        QCOMPARE(Form3->crLabel1->fontColor(), platform::clGreen);
        QCOMPARE(Form3->crLabel2->fontColor(), platform::clMaroon);
        QCOMPARE(Form3->crLabel5->fontColor(), platform::clNavy);
        QCOMPARE(Form3->crLabel6->caption(), QStringLiteral("Ваша"));
        QCOMPARE(Form3->crLabel3->caption(), QStringLiteral("оценка:"));
    }

    void layout_data() {
        QTest::addColumn<QWidget*>("widget");
        QTest::addColumn<QRect>("geometry");
        // The QWidget* parameter turns each control's own pointer type into the type of the
        // column. Qt Test wants the two to match exactly, so streaming Form2->Edit1 directly would
        // not do.
        const auto row = [](const char* name, QWidget* widget, QRect geometry) {
            QTest::newRow(name) << widget << geometry;
        };
        row("Form2.Edit1", Form2->Edit1, {504, 4, 101, 24});
        row("Form2.Memo1", Form2->Memo1, {4, 32, 393, 201});
        row("Form2.Panel1", Form2->Panel1, {404, 32, 202, 202});
        // Geometry is relative to the parent widget, hence the small numbers: 200 pixels starting
        // at 1 leave a one pixel edge on every side of the 202 pixel panel.
        row("Form2.Image1", Form2->Image1, {1, 1, 200, 200});
        row("Form2.Bevel1", Form2->Bevel1, {4, 240, 601, 9});
        // The option rows lie 24 pixels apart, at 248, 272, 296 and 320, and a number label has
        // the same top as its radio button. Of the labels only the first and the last are listed.
        row("Form2.Label1", Form2->Label1, {8, 248, 16, 16});
        row("Form2.Label4", Form2->Label4, {8, 320, 16, 16});
        row("Form2.RadioButton1", Form2->RadioButton1, {28, 248, 577, 17});
        row("Form2.RadioButton2", Form2->RadioButton2, {28, 272, 577, 17});
        row("Form2.RadioButton3", Form2->RadioButton3, {28, 296, 577, 17});
        row("Form2.RadioButton4", Form2->RadioButton4, {28, 320, 577, 17});
        row("Form2.Bevel2", Form2->Bevel2, {4, 344, 601, 9});
        row("Form2.crProgressBar1", Form2->crProgressBar1, {4, 352, 485, 25});
        row("Form2.BitBtn1", Form2->BitBtn1, {496, 352, 109, 25});
        row("Form3.Bevel1", Form3->Bevel1, {4, 104, 337, 9});
        row("Form3.crGauge1", Form3->crGauge1, {348, 8, 200, 200});
        row("Form3.Bevel2", Form3->Bevel2, {4, 212, 545, 9});
        row("Form3.BitBtn1", Form3->BitBtn1, {388, 220, 162, 25});
        row("Form3.BitBtn11", Form3->BitBtn11, {292, 220, 25, 25});
        row("Form4.crLabel1", Form4->crLabel1, {4, 20, 233, 22});
        row("Form4.crLabel2", Form4->crLabel2, {4, 52, 233, 22});
        row("Form4.Bevel1", Form4->Bevel1, {4, 96, 233, 9});
        row("Form4.BitBtn1", Form4->BitBtn1, {160, 104, 77, 25});
    }

    void layout() {
        QFETCH(QWidget*, widget);
        QFETCH(QRect, geometry);
        QCOMPARE(widget->geometry(), geometry);
    }

    void windows_data() {
        QTest::addColumn<QWidget*>("window");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        // The empty title means that windows() skips the title check, because this window takes
        // its title from the test being run. The casts give each cell the exact type of its
        // column.
        QTest::newRow("question") << static_cast<QWidget*>(Form2) << QString() << QSize(609, 382);
        QTest::newRow("results") << static_cast<QWidget*>(Form3)
                                 << QStringLiteral("Результаты проверки") << QSize(552, 249);
        QTest::newRow("feedback") << static_cast<QWidget*>(Form4) << QStringLiteral("Результат")
                                  << QSize(241, 133);
    }

    void windows() {
        QFETCH(QWidget*, window);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QCOMPARE(window->size(), size);
        if (!title.isEmpty())
            QCOMPARE(window->windowTitle(), title);
        // Equal minimum and maximum sizes are how Qt expresses a window that cannot be resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        const Qt::WindowFlags flags = window->windowFlags();
        // CustomizeWindowHint switches off the default title bar buttons, so only hints set by
        // name remain; the loop below makes sure that no button was added back.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            QVERIFY(!flags.testFlag(button));
    }

    // The custom labels are asked for labelFont() and the standard controls for font(). The fonts
    // are copied into the rows when the table is built.
    void fonts_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("header") << Form2->crLabel1->labelFont() << 19 << true;
        QTest::newRow("clock") << Form2->Edit1->font() << 13 << true;
        QTest::newRow("question text") << Form2->Memo1->font() << 15 << false;
        QTest::newRow("option") << Form2->RadioButton3->font() << 13 << false;
        QTest::newRow("option number") << Form2->Label2->font() << 13 << false;
        QTest::newRow("verdict") << Form4->crLabel2->labelFont() << 19 << true;
        QTest::newRow("result line") << Form3->crLabel5->labelFont() << 19 << true;
        QTest::newRow("grade words") << Form3->crLabel6->labelFont() << 48 << true;
        QTest::newRow("grade") << Form3->crLabel4->labelFont() << 120 << true;
    }

    void fonts() {
        QFETCH(QFont, font);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QCOMPARE(font.family(), QStringLiteral("Courier New"));
        // pixelSize() returns -1 for a font set in points, so this also demands a size in pixels,
        // which does not change with the screen's resolution.
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.bold(), bold);
    }

    // The windows' design-time settings, as the program creates them.
    void designState_data() {
        QTest::addColumn<QVariant>("actual");
        QTest::addColumn<QVariant>("expected");
        // Both cells are QVariant, so one table can hold flags, numbers, colours and texts. The
        // actual value is read while the table is being built, not when designState() runs.
        const auto row = [](const char* name, const QVariant& actual, const QVariant& expected) {
            QTest::newRow(name) << actual << expected;
        };
        // Enum values go in as int, here and in the rows that cast directly, so that both cells
        // hold the same plain type and are compared by number.
        const auto kind = [](const platform::TBitBtn* button) { return int(button->kind()); };
        using platform::TBitBtnKind;
        row("Form2.Memo1 read-only", Form2->Memo1->isReadOnly(), true);
        row("Form2.Edit1 read-only", Form2->Edit1->isReadOnly(), true);
        row("Form2.crProgressBar1 colour", Form2->crProgressBar1->color(), platform::clNavy);
        row("Form2.crProgressBar1 step", Form2->crProgressBar1->step(), 2);
        row("Form2.crProgressBar1 border", Form2->crProgressBar1->borderSize(), 2);
        row("Form2.BitBtn1 caption", Form2->BitBtn1->caption(), QStringLiteral("Продолжить"));
        row("Form2.BitBtn1 kind", kind(Form2->BitBtn1), int(TBitBtnKind::bkOK));
        row("Form2.BitBtn1 default", Form2->BitBtn1->isDefault(), true);
        row("Form3.BitBtn1 caption", Form3->BitBtn1->caption(), QStringLiteral("Вернуться в меню"));
        row("Form3.BitBtn1 kind", kind(Form3->BitBtn1), int(TBitBtnKind::bkRetry));
        row("Form3.crGauge1 kind", int(Form3->crGauge1->kind()), int(gkPie));
        row("Form3.crGauge1 text", Form3->crGauge1->showText(), false);
        row("Form3.crGauge1 border", int(Form3->crGauge1->borderStyle()),
            int(TGaugeBorderStyle::bsNone));
        row("Form3.crGauge1 fore colour", Form3->crGauge1->foreColor(), platform::clLime);
        row("Form3.crGauge1 back colour", Form3->crGauge1->backColor(), platform::clRed);
        row("Form4.BitBtn1 caption", Form4->BitBtn1->caption(), QStringLiteral("Ok"));
        row("Form4.BitBtn1 default", Form4->BitBtn1->isDefault(), true);
        row("Form4 stays on top", Form4->windowFlags().testFlag(Qt::WindowStaysOnTopHint), true);
        row("Form4 modal", Form4->isModal(), true);
        row("Form4.crLabel1 alignment", int(Form4->crLabel1->alignment()),
            int(TAlignment::taCenter));
        row("Form4.crLabel1 auto size", Form4->crLabel1->autoSize(), false);
    }

    void designState() {
        QFETCH(QVariant, actual);
        QFETCH(QVariant, expected);
        QCOMPARE(actual, expected);
    }

    // Follows the focus chain instead of pressing Tab, so a hidden window or a disabled button
    // does not shorten the list.
    void tabOrder() {
        // The tab stops of the question window, from the memo round to it again (the picture
        // panel takes no focus).
        const QList<QWidget*> expected{
            Form2->Memo1,        Form2->RadioButton1, Form2->RadioButton2, Form2->RadioButton3,
            Form2->RadioButton4, Form2->Edit1,        Form2->BitBtn1};
        QList<QWidget*> stops;
        QWidget* widget = Form2->Memo1;
        // The chain is a ring, so the walk ends on meeting the memo again. The test comes after
        // the body because the walk also starts at the memo, which has to be listed first.
        do {
            // The chain also links widgets that Tab passes over, such as those that accept focus
            // by click only; the policy bit filters them out.
            if (widget->focusPolicy() & Qt::TabFocus)
                stops << widget;
            widget = widget->nextInFocusChain();
        } while (widget != Form2->Memo1);
        QCOMPARE(stops, expected);
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc file is
// included below because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same unit.
QTEST_MAIN(TestResultsWindow)
#include "test_results_window.moc"
