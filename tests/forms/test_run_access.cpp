// A screen reader can read and work a whole test: the options by their captions, the header,
// the clock, the question text, the progress, the feedback lines and "Ok", the result lines,
// the grade, the gauge and the review buttons.

#include "RunFixture.h"

#include "controls/crGauge.h"
#include "controls/crprgbar.h"

#include <QAccessibleValueInterface>
#include <QPlainTextEdit>

using namespace runfixture;

namespace {

// initTestCase writes the test under this title and init starts it by the same constant, so the
// two can't drift apart.
const QString kTitle = QStringLiteral("Для экранного диктора");

// Qt keeps ownership of the returned interface, so callers must not delete it. It is null when the
// widget has none, which is why the helpers below test it first.
QAccessibleInterface* face(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// Without an interface the result is an empty string, so a comparison with the expected text fails
// instead of crashing.
QString spokenValue(QWidget* widget) {
    QAccessibleInterface* accessible = face(widget);
    return accessible ? accessible->text(QAccessible::Value) : QString();
}

// Returns -1 when there is no interface or no value part. The gauges here are expected at 0 or 50,
// so a missing interface can't pass for an empty gauge.
int readValue(QWidget* widget) {
    QAccessibleInterface* accessible = face(widget);
    if (!accessible || !accessible->valueInterface())
        return -1;
    return accessible->valueInterface()->currentValue().toInt();
}

// A failed QVERIFY by default returns from this helper only: the test is marked as failed, but the
// calling function runs on to its next line.
void doAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* accessible = face(widget);
    QVERIFY(accessible);
    QVERIFY(accessible->actionInterface());
    QVERIFY(accessible->actionInterface()->actionNames().contains(action));
    accessible->actionInterface()->doAction(action);
}

// The first question answered right and the second wrong, both through a screen reader's
// actions; what the feedback dialog showed each time.
struct TwoVerdicts {
    Verdict right;
    Verdict wrong;
};

// The test has two questions, so the second answer also ends it; resultsRead and reviewWorks go on
// from the results window. The verdicts are returned rather than checked here, leaving each caller
// to verify what it relies on.
TwoVerdicts answeredRightThenWrong() {
    TwoVerdicts seen;
    doAction(Form2->option(quiz::Key[1]), QAccessibleActionInterface::toggleAction());
    seen.right = pressContinue(Press::ScreenReader, Press::ScreenReader);
    // Always picks an option other than the key while staying within 1 to 4: key 2 gives 3, and
    // key 4 wraps round to 1.
    doAction(Form2->option(quiz::Key[2] % 4 + 1), QAccessibleActionInterface::toggleAction());
    seen.wrong = pressContinue(Press::ScreenReader);
    return seen;
}

} // namespace

// The folder and its test file are shared by the whole run, while windows and progress are rebuilt
// before every function and data row. No function may count on what an earlier one answered.
class TestRunAccess : public QObject {
    Q_OBJECT

    SessionFolder m_folder;

private slots:
    void initTestCase() { m_folder.enter(QStringLiteral("diktor.klt"), twoQuestions(kTitle)); }
    void cleanupTestCase() { m_folder.leave(); }

    // Every function starts with the test just started from the menu.
    void init() {
        // Needed because functions stop in different places: optionsWork ends on the question
        // window, resultsRead on the results and reviewWorks in the menu.
        freshWindows();
        startTopic(kTitle);
        // When this fails, Qt Test skips the test function, so each function may take the question
        // window as open.
        QVERIFY(Form2->isVisible());
    }
    // Runs after each function and row, so an error recorded along the way fails a test whose own
    // checks passed.
    void cleanup() { QCOMPARE(errors(), QStringList()); }

    void questionWindowReads() {
        // The spacing is part of the expected text: two spaces after the number in the opening
        // header, but one in the header of question 2 in feedbackReads.
        QCOMPARE(spokenName(Form2->crLabel1), QStringLiteral("Вопрос №1.  Правильных ответов: 0."));
        QCOMPARE(spokenName(Form2->Edit1), QStringLiteral("Затраченное время"));
        QCOMPARE(spokenValue(Form2->Edit1), QStringLiteral("00:00:00"));
        QAccessibleInterface* memo = face(Form2->Memo1);
        QVERIFY(memo && memo->textInterface());
        const QString text = Form2->Memo1->toPlainText();
        // The end offset is exclusive, so 0 to characterCount() covers the whole text, and a
        // truncated reading would differ from toPlainText().
        QCOMPARE(memo->textInterface()->text(0, memo->textInterface()->characterCount()), text);
        QCOMPARE(readValue(Form2->crProgressBar1), 0);
        for (int k = 1; k <= 4; ++k) {
            QAccessibleInterface* option = face(Form2->option(k));
            QCOMPARE(option->role(), QAccessible::RadioButton);
            QCOMPARE(option->text(QAccessible::Name), Form2->option(k)->text());
        }
        QCOMPARE(spokenName(Form2->BitBtn1), QStringLiteral("Продолжить"));
    }

    // The rows use different options and different input paths. Qt's stock toggle action changes
    // the checked state without emitting clicked(), so a handler tied to that signal alone would
    // pass the keyboard row and fail the other.
    void optionsWork_data() {
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("screenReader");
        QTest::newRow("screen reader's toggle") << 3 << true;
        QTest::newRow("keyboard") << 2 << false;
    }

    void optionsWork() {
        QFETCH(int, k);
        QFETCH(bool, screenReader);
        // Disabled by hand so that finding it enabled at the end can only be the work of the
        // option's handler.
        Form2->BitBtn1->setEnabled(false);
        if (screenReader) {
            doAction(Form2->option(k), QAccessibleActionInterface::toggleAction());
        } else {
            Form2->option(k)->setFocus();
            QTest::keyClick(Form2->option(k), Qt::Key_Space);
        }
        QVERIFY(Form2->option(k)->isChecked());
        // The widget and its accessible state are checked separately, since a screen reader sees
        // only the latter.
        QVERIFY(face(Form2->option(k))->state().checked);
        // The option's handler ran: Continue can be pressed.
        QVERIFY(Form2->BitBtn1->isEnabled());
    }

    void feedbackReads() {
        doAction(Form2->option(quiz::Key[1]), QAccessibleActionInterface::toggleAction());
        const Verdict right = pressContinue(Press::ScreenReader, Press::ScreenReader);
        QVERIFY(right.shown);
        QCOMPARE(right.firstSpoken, QStringLiteral("Ответ правильный."));
        QCOMPARE(right.secondSpoken, QStringLiteral("Поздравляю!"));
        QCOMPARE(quiz::Position, 2);
        // One of two questions is done, so the bar stands at 1 / 2 = 50%. The number comes from
        // the value interface, and the text with its percent sign is read separately below.
        QCOMPARE(readValue(Form2->crProgressBar1), 50);
        QCOMPARE(spokenValue(Form2->crProgressBar1), QStringLiteral("50%"));
        QCOMPARE(spokenName(Form2->crLabel1), QStringLiteral("Вопрос №2. Правильных ответов: 1."));
        QCOMPARE(spokenName(Form4->BitBtn1), QStringLiteral("Ok"));

        doAction(Form2->option(quiz::Key[2] % 4 + 1), QAccessibleActionInterface::toggleAction());
        const Verdict wrong = pressContinue(Press::ScreenReader);
        QVERIFY(wrong.shown);
        QCOMPARE(wrong.firstSpoken, QStringLiteral("Неправильно!"));
        // The line names the key, not the option chosen: with key 3 the test picks option 4 and
        // expects 3 here.
        QCOMPARE(wrong.secondSpoken, QStringLiteral("Правильный ответ: %1").arg(quiz::Key[2]));
    }

    void resultsRead() {
        const TwoVerdicts seen = answeredRightThenWrong();
        QVERIFY(seen.right.shown);
        QVERIFY(seen.wrong.shown);
        QVERIFY(Form3->isVisible());
        // One right answer out of two gives 50% on both lines, grade 3, and a gauge at 50.
        QCOMPARE(spokenName(Form3->crLabel1), QStringLiteral("Правильных ответов: 50%"));
        QCOMPARE(spokenName(Form3->crLabel2), QStringLiteral("Неправильных ответов: 50%"));
        QCOMPARE(spokenName(Form3->crLabel5), QStringLiteral("Затраченное время: 00:00:00"));
        QCOMPARE(spokenName(Form3->crLabel6), QStringLiteral("Ваша"));
        QCOMPARE(spokenName(Form3->crLabel3), QStringLiteral("оценка:"));
        QCOMPARE(spokenName(Form3->crLabel4), QStringLiteral("3"));
        QCOMPARE(readValue(Form3->crGauge1), 50);
        QCOMPARE(spokenName(Form3->BitBtn2), QStringLiteral("Вопрос №1. Ответ правильный."));
        QCOMPARE(spokenName(Form3->BitBtn3), QStringLiteral("Вопрос №2. Неправильно!"));
        QCOMPARE(spokenName(Form3->BitBtn1), QStringLiteral("Вернуться в меню"));
    }

    // Walks from the results to the review of question 2, back to the results, and on to the menu,
    // using press actions alone.
    void reviewWorks() {
        const TwoVerdicts seen = answeredRightThenWrong();
        QVERIFY(seen.wrong.shown);
        QVERIFY(Form3->isVisible());
        doAction(Form3->BitBtn3, QAccessibleActionInterface::pressAction());
        // A standard Qt button answers the press action with a slightly delayed click, so the
        // window change is waited for rather than checked at once.
        QTRY_VERIFY(Form2->isVisible());
        // In review the header holds only the question number, without the count of right answers.
        QCOMPARE(spokenName(Form2->crLabel1), QStringLiteral("Вопрос №2."));
        doAction(Form2->BitBtn1, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(Form3->isVisible());
        doAction(Form3->BitBtn1, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(Form1->isVisible());
    }
};

// The class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestRunAccess)
#include "test_run_access.moc"
