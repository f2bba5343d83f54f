// The clock's tick and its text, and the other lines the program builds from numbers.

#include "quiz/Clock.h"
#include "quiz/Texts.h"

#include <QTest>

using namespace quiz;

class TestClock : public QObject {
    Q_OBJECT

private slots:
    // The expected texts sit on both sides of each carry: 59 and 60, 3599 and 3600, 86399 and
    // 86400. The last pair is the day's end, 24 * 3600 = 86400.
    void ticks_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "00:00:00";
        QTest::newRow("1") << 1 << "00:00:01";
        QTest::newRow("59") << 59 << "00:00:59";
        QTest::newRow("60") << 60 << "00:01:00";
        QTest::newRow("67") << 67 << "00:01:07";
        QTest::newRow("3599") << 3599 << "00:59:59";
        QTest::newRow("3600") << 3600 << "01:00:00";
        QTest::newRow("36000") << 36000 << "10:00:00";
        QTest::newRow("23:59:59") << 86399 << "23:59:59";
        QTest::newRow("wraps after 23:59:59") << 86400 << "00:00:00";
        QTest::newRow("and goes on") << 86401 << "00:00:01";
    }
    void ticks() {
        QFETCH(int, ticks);
        QFETCH(QString, text);
        // No field is set here, so the row with 0 ticks also requires that a fresh ClockTime reads
        // 00:00:00.
        ClockTime time;
        for (int i = 0; i < ticks; ++i) {
            time = tick(time);
            // The ranges are tested after each tick, so a field that overflows for a moment and
            // recovers later still fails the row.
            QVERIFY(time.seconds >= 0 && time.seconds < 60 && time.minutes >= 0 &&
                    time.minutes < 60 && time.hours >= 0 && time.hours < 24);
        }
        QCOMPARE(clockText(time.hours, time.minutes, time.seconds), text);
        // Turning the reading back into seconds checks the fields without their text. After 67
        // ticks it is 0 * 3600 + 1 * 60 + 7 = 67; after 86401 ticks both sides are 1.
        QCOMPARE(time.hours * 3600 + time.minutes * 60 + time.seconds, ticks % 86400);
    }

    // One tick from a reading, each carry on its own.
    void oneTick_data() {
        // Both lists hold hours, minutes and seconds in that order, which oneTick relies on when
        // it indexes from.
        QTest::addColumn<QList<int>>("from");
        QTest::addColumn<QList<int>>("to");
        QTest::newRow("seconds") << QList<int>{12, 34, 56} << QList<int>{12, 34, 57};
        QTest::newRow("into the minutes") << QList<int>{0, 0, 59} << QList<int>{0, 1, 0};
        QTest::newRow("into the hours") << QList<int>{9, 59, 59} << QList<int>{10, 0, 0};
        QTest::newRow("past 23:59:59") << QList<int>{23, 59, 59} << QList<int>{0, 0, 0};
    }
    void oneTick() {
        QFETCH(QList<int>, from);
        QFETCH(QList<int>, to);
        const ClockTime next = tick({from[0], from[1], from[2]});
        // The extra parentheses are needed: without them the preprocessor would split the braced
        // list at its commas and hand QCOMPARE too many arguments.
        QCOMPARE((QList<int>{next.hours, next.minutes, next.seconds}), to);
    }

    // These rows give clockText its numbers directly, so an error in the padding to two digits
    // shows apart from an error in tick.
    void clockTexts_data() {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << 0 << 0 << "00:00:00";
        QTest::newRow("single digits") << 9 << 5 << 7 << "09:05:07";
        QTest::newRow("two digits") << 10 << 59 << 9 << "10:59:09";
        QTest::newRow("last second of a day") << 23 << 59 << 59 << "23:59:59";
    }
    void clockTexts() {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(clockText(hours, minutes, seconds), text);
    }

    // The text functions run while the rows are built; the test itself just compares two finished
    // strings. In the headers the first argument is the question number and the second the count
    // of right answers.
    void lines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first header: two blanks")
            << firstHeader(1, 0) << QStringLiteral("Вопрос №1.  Правильных ответов: 0.");
        QTest::newRow("next header: one blank")
            << nextHeader(3, 2) << QStringLiteral("Вопрос №3. Правильных ответов: 2.");
        QTest::newRow("ten") << nextHeader(10, 9)
                             << QStringLiteral("Вопрос №10. Правильных ответов: 9.");
        QTest::newRow("review header") << reviewHeader(4) << QStringLiteral("Вопрос №4.");
        QTest::newRow("right answer")
            << rightAnswerLine(3) << QStringLiteral("Правильный ответ: 3");
        // Both share functions take a finished percentage. Here 66 and 33 add up to 99, and each
        // line prints its own number unchanged.
        QTest::newRow("right share")
            << rightPercentLine(66) << QStringLiteral("Правильных ответов: 66%");
        QTest::newRow("wrong share")
            << wrongPercentLine(33) << QStringLiteral("Неправильных ответов: 33%");
        // The time arrives as text, in the form clockText gives; 00:01:07 is the reading after 67
        // ticks.
        QTest::newRow("time spent") << timeSpentLine(QStringLiteral("00:01:07"))
                                    << QStringLiteral("Затраченное время: 00:01:07");
    }
    void lines() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }
};

QTEST_APPLESS_MAIN(TestClock)
#include "test_clock.moc"
