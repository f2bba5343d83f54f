// A test taken by keyboard alone and heard through a screen reader, in process: the keys 1 to 4,
// the focus at each question, Enter on focused buttons, closes from outside, and what the
// windows tell assistive technology (roles, names, descriptions, read-only values, a clock that
// is read on demand). The real window manager, key codes and screen reader: tests/a11y.

#include "RunFixture.h"

#include "controls/Accessibility.h"
#include "controls/crGauge.h"
#include "controls/crprgbar.h"
#include "forms/OptionKeys.h"
#include "forms/_sprav.h"

#include <QAccessibleValueInterface>
#include <QKeyEvent>

using namespace runfixture;

namespace {

const QString kTitle = QStringLiteral("С клавиатуры");

QAccessibleInterface* face(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// No option marked, Continue disabled: a question waiting for its answer.
void resetQuestion() {
    for (int k = 1; k <= 4; ++k)
        Form2->unmarkOption(k);
    Form2->BitBtn1->setEnabled(false);
    Form2->focusQuestion();
}

int markedOption() {
    for (int k = 1; k <= 4; ++k)
        if (Form2->option(k)->isChecked())
            return k;
    return 0;
}

QWidget* focusTarget(const QString& name) {
    if (name == QLatin1String("memo"))
        return Form2->Memo1;
    if (name == QLatin1String("clock"))
        return Form2->Edit1;
    if (name == QLatin1String("continue"))
        return Form2->BitBtn1;
    if (name == QLatin1String("option 3"))
        return Form2->option(3);
    return Form2;
}

// The test started from the menu, its first question on screen.
void started() {
    startTopic(kTitle);
    QVERIFY(Form2->isVisible());
}

// The first question answered with option 2, the second question on screen.
void atTheSecondQuestion() {
    started();
    QVERIFY(answer(2).shown);
    QCOMPARE(quiz::Position, 2);
}

// Both questions answered, the second wrong: the results window is up.
void atTheResults() {
    atTheSecondQuestion();
    QVERIFY(answer(quiz::Key[2] % 4 + 1).shown);
    QVERIFY(Form3->isVisible());
}

} // namespace

class TestKeyboardAccess : public QObject {
    Q_OBJECT

    SessionFolder m_folder;

private slots:
    void initTestCase() { m_folder.enter(QStringLiteral("klava.klt"), twoQuestions(kTitle)); }
    void cleanupTestCase() { m_folder.leave(); }

    void init() { freshWindows(); }
    void cleanup() { QCOMPARE(errors(), QStringList()); }

    void keysOfTheOptions_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("option");
        const int none = Qt::NoModifier, keypad = Qt::KeypadModifier;
        QTest::newRow("top row 1, on the text") << int(Qt::Key_1) << none << false << "memo" << 1;
        QTest::newRow("top row 2, on the clock") << int(Qt::Key_2) << none << false << "clock" << 2;
        QTest::newRow("top row 3, on Continue")
            << int(Qt::Key_3) << none << false << "continue" << 3;
        QTest::newRow("top row 4, on option 3")
            << int(Qt::Key_4) << none << false << "option 3" << 4;
        QTest::newRow("keypad 3, Num Lock on") << int(Qt::Key_3) << keypad << false << "memo" << 3;
        QTest::newRow("keypad 1, Num Lock off")
            << int(Qt::Key_End) << keypad << false << "memo" << 1;
        QTest::newRow("keypad 2, Num Lock off")
            << int(Qt::Key_Down) << keypad << false << "option 3" << 2;
        QTest::newRow("keypad 3, Num Lock off")
            << int(Qt::Key_PageDown) << keypad << false << "memo" << 3;
        QTest::newRow("keypad 4, Num Lock off")
            << int(Qt::Key_Left) << keypad << false << "memo" << 4;
        QTest::newRow("shifted 2")
            << int(Qt::Key_2) << int(Qt::ShiftModifier) << false << "memo" << 2;
        QTest::newRow("auto-repeat") << int(Qt::Key_2) << none << true << "memo" << 0;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Qt::ControlModifier) << false << "memo"
                                << 0;
        QTest::newRow("Alt+2") << int(Qt::Key_2) << int(Qt::AltModifier) << false << "memo" << 0;
        QTest::newRow("5") << int(Qt::Key_5) << none << false << "memo" << 0;
        QTest::newRow("0") << int(Qt::Key_0) << none << false << "memo" << 0;
        QTest::newRow("End, not the keypad") << int(Qt::Key_End) << none << false << "memo" << 0;
    }

    // A digit marks its option as a click does, wherever the focus is: the handler runs and
    // Continue can be pressed; other keys mark nothing.
    void keysOfTheOptions() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, focus);
        QFETCH(int, option);
        started();
        resetQuestion();
        QWidget* target = focusTarget(focus);
        target->setFocus();
        const QString text = key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key)) : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, autoRepeat);
        QCOMPARE(optionForKey(press), option);
        QApplication::sendEvent(target, &press);
        QCOMPARE(markedOption(), option);
        QCOMPARE(Form2->BitBtn1->isEnabled(), option != 0);
        if (option != 0)
            QCOMPARE(Form2->focusWidget(), Form2->option(option));
    }

    // Each new question starts with the focus on its text, so Tab reaches option 1 next; the
    // window's description is the header, which a screen reader reads first.
    void focusAtEachQuestion() {
        started();
        resetQuestion();
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QCOMPARE(Form2->focusWidget(), Form2->Memo1);
        QCOMPARE(face(Form2)->text(QAccessible::Description), Form2->crLabel1->caption());
        QTest::keyClick(Form2->Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form2->option(1));

        QTest::keyClick(Form2->option(1), Qt::Key_2);
        const Verdict verdict = pressContinue(Press::EnterKey, Press::EnterKey);
        QVERIFY(verdict.shown);
        QCOMPARE(quiz::Position, 2);
        QCOMPARE(Form2->focusWidget(), Form2->Memo1);
        QCOMPARE(face(Form2)->text(QAccessible::Description),
                 QStringLiteral("Вопрос №2. Правильных ответов: %1.").arg(quiz::CorrectCount));
        // Option 2 had the focus last; the new question's Tab still goes to option 1.
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QTest::keyClick(Form2->Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form2->option(1));
        Form2->focusQuestion();
    }

    // Both lines of the verdict are in the dialog's description, for a right answer as for a
    // wrong one.
    void verdictIsDescribed() {
        atTheSecondQuestion();
        QCOMPARE(quiz::Position, 2);
        const int key = quiz::Key[2];
        markOption(key % 4 + 1);
        QString description;
        QTimer::singleShot(0, [&] { description = face(Form4)->text(QAccessible::Description); });
        const Verdict wrong = pressContinue();
        QVERIFY(wrong.shown);
        QCOMPARE(description, QStringLiteral("Неправильно! Правильный ответ: %1").arg(key));
        Form4->setVerdict(platform::clGreen, platform::clLime, QStringLiteral("Ответ правильный."),
                          QStringLiteral("Поздравляю!"));
        QCOMPARE(face(Form4)->text(QAccessible::Description),
                 QStringLiteral("Ответ правильный. Поздравляю!"));
        QCOMPARE(face(Form4)->role(), QAccessible::Dialog);
        // The lines are tied to the dialog that they describe, so they are not read twice.
        for (TcrLabel* line : {Form4->crLabel1, Form4->crLabel2}) {
            const auto relations = face(line)->relations(QAccessible::Labelled);
            QCOMPARE(relations.size(), 1);
            QCOMPARE(relations.first().first->object(), Form4);
        }
    }

    void resultsAreDescribed() {
        atTheResults();
        QVERIFY(Form3->isVisible());
        const QString description = face(Form3)->text(QAccessible::Description);
        QVERIFY2(description.startsWith(Form3->crLabel1->caption() + QStringLiteral(". ") +
                                        Form3->crLabel2->caption() + QStringLiteral(". ") +
                                        Form3->crLabel5->caption()),
                 qPrintable(description));
        QVERIFY2(description.endsWith(QStringLiteral("Ваша оценка: ") + Form3->crLabel4->caption()),
                 qPrintable(description));
    }

    void windowsAreFrames_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("role");
        QTest::newRow("menu") << "Form1" << int(QAccessible::Window);
        QTest::newRow("question") << "Form2" << int(QAccessible::Window);
        QTest::newRow("results") << "Form3" << int(QAccessible::Window);
        QTest::newRow("feedback") << "Form4" << int(QAccessible::Dialog);
        QTest::newRow("help") << "Form5" << int(QAccessible::Window);
    }

    void windowsAreFrames() {
        QFETCH(QString, window);
        QFETCH(int, role);
        // The question window takes its title from the test.
        started();
        const QMap<QString, QWidget*> windows{{QStringLiteral("Form1"), Form1},
                                              {QStringLiteral("Form2"), Form2},
                                              {QStringLiteral("Form3"), Form3},
                                              {QStringLiteral("Form4"), Form4},
                                              {QStringLiteral("Form5"), Form5}};
        QWidget* widget = windows.value(window);
        QVERIFY(widget);
        QCOMPARE(int(face(widget)->role()), role);
        QCOMPARE(face(widget)->text(QAccessible::Name), widget->windowTitle());
        QVERIFY(!widget->windowTitle().isEmpty());
    }

    void namedReadOnlyControls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("value");
        QTest::newRow("question text") << "memo"
                                       << "Вопрос" << false;
        QTest::newRow("progress bar") << "bar"
                                      << "Пройдено вопросов" << true;
        QTest::newRow("pie") << "pie"
                             << "Правильных ответов" << true;
    }

    void namedReadOnlyControls() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(bool, value);
        atTheResults();
        QWidget* widget = control == QLatin1String("memo") ? static_cast<QWidget*>(Form2->Memo1)
                          : control == QLatin1String("bar")
                              ? static_cast<QWidget*>(Form2->crProgressBar1)
                              : static_cast<QWidget*>(Form3->crGauge1);
        QAccessibleInterface* accessible = face(widget);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QVERIFY(accessible->state().readOnly);
        QCOMPARE(accessible->valueInterface() != nullptr, value);
        if (value) {
            // The value is read, never set, and the widget offers nothing to do.
            const int before = accessible->valueInterface()->currentValue().toInt();
            accessible->valueInterface()->setCurrentValue(before == 0 ? 50 : 0);
            QCOMPARE(accessible->valueInterface()->currentValue().toInt(), before);
            QAccessibleActionInterface* actions = accessible->actionInterface();
            QVERIFY(!actions || actions->actionNames().isEmpty());
        }
    }

    void reviewTellsTheAnswers_data() {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("descriptions");
        const QString mine = QStringLiteral("ваш ответ");
        const QString right = QStringLiteral("правильный ответ");
        QTest::newRow("right answer")
            << 2 << 2 << QStringList{{}, mine + QStringLiteral(", ") + right, {}, {}};
        QTest::newRow("wrong answer") << 3 << 1 << QStringList{right, {}, mine, {}};
        QTest::newRow("key outside 1..4") << 4 << 7 << QStringList{{}, {}, {}, mine};
    }

    // In a review the chosen and the right option are told apart by more than colour; leaving
    // the review takes the marks away with the colours.
    void reviewTellsTheAnswers() {
        QFETCH(int, given);
        QFETCH(int, key);
        QFETCH(QStringList, descriptions);
        atTheResults();
        QVERIFY(Form3->isVisible());
        const int savedGiven = quiz::Given[1], savedKey = quiz::Key[1];
        quiz::Given[1] = given;
        quiz::Key[1] = key;
        QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
        QVERIFY(Form2->isVisible());
        for (int k = 1; k <= 4; ++k)
            QCOMPARE(face(Form2->option(k))->text(QAccessible::Description), descriptions[k - 1]);
        QCOMPARE(face(Form2)->text(QAccessible::Description), QStringLiteral("Вопрос №1."));
        QCOMPARE(Form2->focusWidget(), Form2->Memo1);

        // Nothing is marked by a key during a review.
        QTest::keyClick(Form2->Memo1, Qt::Key_3);
        QCOMPARE(markedOption(), 0);

        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(Form3->isVisible());
        for (int k = 1; k <= 4; ++k)
            QCOMPARE(face(Form2->option(k))->text(QAccessible::Description), QString());
        quiz::Given[1] = savedGiven;
        quiz::Key[1] = savedKey;
    }

    // The clock's ticks are not told to a screen reader, which would speak each one; what the
    // clock shows is read when the learner goes to it.
    void clockIsReadOnDemand() {
        started();
        QAccessibleTextUpdateEvent tick(Form2->Edit1, 0, QStringLiteral("00:00:01"),
                                        QStringLiteral("00:00:02"));
        QVERIFY(isReadOnDemandOnly(tick));
        QAccessibleValueChangeEvent value(Form2->Edit1, QStringLiteral("00:00:02"));
        QVERIFY(isReadOnDemandOnly(value));
        QAccessibleTextSelectionEvent selection(Form2->Edit1, 0, 0);
        QVERIFY(isReadOnDemandOnly(selection));
        QAccessibleEvent focus(Form2->Edit1, QAccessible::Focus);
        QVERIFY(!isReadOnDemandOnly(focus));
        QAccessibleTextUpdateEvent memo(Form2->Memo1, 0, QStringLiteral("a"), QStringLiteral("b"));
        QVERIFY(!isReadOnDemandOnly(memo));
        QCOMPARE(face(Form2->Edit1)->text(QAccessible::Name), QStringLiteral("Затраченное время"));
        QCOMPARE(face(Form2->Edit1)->text(QAccessible::Value), Form2->Edit1->text());
    }

    // Enter on a focused button presses it, as Space does, in the results window too.
    void enterOnFocusedButtons() {
        atTheResults();
        QVERIFY(Form3->isVisible());
        Form3->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        Form3->BitBtn2->setFocus();
        QTest::keyClick(Form3->BitBtn2, Qt::Key_Return);
        QVERIFY(Form2->isVisible());
        QVERIFY(quiz::ReviewMode);
        QTest::keyClick(Form2->Memo1, Qt::Key_Return); // the default button: back to the results
        QVERIFY(Form3->isVisible());
        Form3->BitBtn2->setFocus();
        QTest::keyClick(Form3->BitBtn2, Qt::Key_Space);
        QVERIFY(Form2->isVisible());
        QTest::keyClick(Form2->BitBtn1, Qt::Key_Space);
        QVERIFY(Form3->isVisible());
    }

    // A close from outside (a title-bar button, Alt+F4) is refused by the windows that have no
    // close box; the menu's close is the program's end, and the help window's hides it.
    void closesFromOutside() {
        atTheResults();
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form3->close());
        QVERIFY(Form3->isVisible());
        QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form2->close());
        QVERIFY(Form2->isVisible());
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(Form3->isVisible());

        Form5->show();
        QVERIFY(Form5->close());
        QVERIFY(!Form5->isVisible());
    }

    // Buttons that take Enter when focused fill their rectangles as the others do: the bevel's
    // light edge is the button's first column, not a margin of window colour.
    void buttonsFillTheirRectangles_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("menu: Выход") << "Form1.BitBtn2";
        QTest::newRow("menu: Справка") << "Form1.BitBtn3";
        QTest::newRow("results: Вернуться в меню") << "Form3.BitBtn1";
        QTest::newRow("results: review button") << "Form3.BitBtn2";
    }

    void buttonsFillTheirRectangles() {
        QFETCH(QString, button);
        atTheResults();
        const QMap<QString, QPushButton*> buttons{
            {QStringLiteral("Form1.BitBtn2"), Form1->BitBtn2},
            {QStringLiteral("Form1.BitBtn3"), Form1->BitBtn3},
            {QStringLiteral("Form3.BitBtn1"), Form3->BitBtn1},
            {QStringLiteral("Form3.BitBtn2"), Form3->BitBtn2}};
        QPushButton* widget = buttons.value(button);
        QVERIFY(widget && widget->autoDefault() && !widget->isDefault());
        widget->clearFocus();
        const QImage image = widget->grab().toImage();
        const QColor light = platform::toQColor(platform::clBtnHighlight);
        const QColor dark = platform::toQColor(platform::systemColor(0x15));
        const int middle = image.height() / 2;
        QCOMPARE(image.pixelColor(0, middle), light);
        QCOMPARE(image.pixelColor(middle, 0), light);
        QCOMPARE(image.pixelColor(image.width() - 1, middle), dark);
        QCOMPARE(image.pixelColor(middle, image.height() - 1), dark);
    }
};

QTEST_MAIN(TestKeyboardAccess)
#include "test_keyboard_access.moc"
