// The elapsed-time clock of the question window: its ticks, the pause while the feedback
// dialog is up, the time that the results take, and its reset.

#include "RunFixture.h"

using namespace runfixture;

namespace {
// Written as the test file's title line and then looked up in the menu by exact match, so both
// must use this one constant.
const QString kTitle = QStringLiteral("Часы");
}

// Each test starts from windows built anew and moves the clock by calling the timer's handler
// itself, so no test waits for real seconds. The helpers build on each other: started() opens the
// topic, and firstAnsweredAtFiveSeconds() goes on to the second question.
class TestClock : public QObject {
    Q_OBJECT

    SessionFolder m_folder;

    static void tick(int times) {
        for (int i = 0; i < times; ++i)
            Form2->Timer1Timer();
    }

    // The test started from the menu, its clock at zero.
    static void started() {
        startTopic(kTitle);
        QVERIFY(Form2->isVisible());
    }

    // The first of the two questions answered 5 seconds into the test.
    static void firstAnsweredAtFiveSeconds() {
        started();
        tick(5);
        QVERIFY(answer(1).shown);
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:05"));
    }

private slots:
    void initTestCase() {
        const QStringList answers{QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"),
                                  QStringLiteral("г")};
        // The key "11" makes option 1 right for both questions, so answer(1) is a right answer
        // throughout.
        m_folder.enter(QStringLiteral("chasy.klt"),
                       testFile(kTitle,
                                {question({QStringLiteral("Один")}, answers),
                                 question({QStringLiteral("Два")}, answers)},
                                QStringLiteral("11")));
    }

    void cleanupTestCase() { m_folder.leave(); }

    void init() { freshWindows(); }
    // A test fails here if it raised an error box; freshWindows() empties the list after creating
    // the windows, so only boxes from the test itself count.
    void cleanup() { QCOMPARE(errors(), QStringList()); }

    void startsStoppedAtZero() {
        QCOMPARE(Form2->Timer1->interval(), 1000);
        QVERIFY(!Form2->Timer1->isSingleShot());
        QVERIFY(!Form2->Timer1->isActive());
        startTopic(kTitle);
        QVERIFY(Form2->Timer1->isActive());
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        QCOMPARE(quiz::Hours + quiz::Minutes + quiz::Seconds, 0);
    }

    void ticks_data() {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first") << 0 << 0 << 0 << 1 << QStringLiteral("00:00:01");
        QTest::newRow("59th") << 0 << 0 << 0 << 59 << QStringLiteral("00:00:59");
        QTest::newRow("60th") << 0 << 0 << 0 << 60 << QStringLiteral("00:01:00");
        QTest::newRow("3600th") << 0 << 0 << 0 << 3600 << QStringLiteral("01:00:00");
        QTest::newRow("two-digit fields")
            << 0 << 0 << 0 << 11 * 3600 + 11 * 60 + 11 << QStringLiteral("11:11:11");
        // One tick carries through all three fields, and the hours wrap to 00 instead of reaching
        // 24.
        QTest::newRow("after 23:59:59") << 23 << 59 << 59 << 1 << QStringLiteral("00:00:00");
    }

    void ticks() {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(int, ticks);
        QFETCH(QString, shown);
        started();
        // Set after started(), which leaves the clock at zero. Writing the counters does not touch
        // Edit1; the ticks that follow bring its text up to date.
        quiz::Hours = hours;
        quiz::Minutes = minutes;
        quiz::Seconds = seconds;
        tick(ticks);
        QCOMPARE(Form2->Edit1->text(), shown);
        QCOMPARE(quiz::clockText(quiz::Hours, quiz::Minutes, quiz::Seconds), shown);
    }

    void theTimerDrivesTheTick() {
        started();
        quiz::Hours = quiz::Minutes = quiz::Seconds = 0;
        // Emits the timer's own signal, so this covers its connection to the handler, which tick()
        // bypasses.
        QVERIFY(QMetaObject::invokeMethod(Form2->Timer1, "timeout"));
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:01"));
    }

    void pausedWhileTheDialogIsUp() {
        started();
        quiz::Hours = quiz::Minutes = quiz::Seconds = 0;
        tick(5);
        const Verdict verdict = answer(1);
        QVERIFY(verdict.shown);
        // Read while the dialog was up. The field is true by default, so a dialog that never came
        // cannot pass for a paused clock.
        QVERIFY(!verdict.clockRunning);
        QCOMPARE(verdict.clockText, QStringLiteral("00:00:05"));
        // "Ok" lets the clock run again, where it stood.
        QVERIFY(Form2->Timer1->isActive());
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:05"));
    }

    void resultsTakeTheTimeOfTheLastAnswer() {
        firstAnsweredAtFiveSeconds();
        // 5 + 62 = 67 seconds, which the results must show as 00:01:07.
        tick(62);
        const Verdict verdict = answer(1);
        QVERIFY(verdict.shown);
        QVERIFY(!verdict.clockRunning);
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->crLabel5->caption(), QStringLiteral("Затраченное время: 00:01:07"));
        QVERIFY(!Form2->Timer1->isActive());
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));

        // A review shows the cleared clock, standing still, and so does its end.
        QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        QVERIFY(!Form2->Timer1->isActive());
        // A plain click, not pressContinue(): the review's end brings no feedback dialog to close.
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form2->Timer1->isActive());
        QCOMPARE(Form3->crLabel5->caption(), QStringLiteral("Затраченное время: 00:01:07"));
    }

    void aSecondTestStartsFromZero() {
        firstAnsweredAtFiveSeconds();
        tick(62);
        QVERIFY(answer(1).shown);
        QVERIFY(Form3->isVisible());
        // The counters still hold 1 * 60 + 7 = 67 while the results are up, so the next test has a
        // real value to clear.
        QCOMPARE(quiz::Seconds + quiz::Minutes * 60, 67);
        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        QVERIFY(Form1->isVisible());
        startTopic(kTitle);
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        QVERIFY(Form2->Timer1->isActive());
        tick(1);
        // Were only the text cleared and not the counters, this tick would show 00:01:08.
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:01"));
    }
};

QTEST_MAIN(TestClock)
#include "test_clock_window.moc"
