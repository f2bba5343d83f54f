// The state that a test start and a clock tick write: counters, the key by position, the
// shuffle's order and the generator's state, the review-row hook, and what a bad key leaves.

#include "forms/RunState.h"
#include "platform/Errors.h"
#include "quiz/Random.h"
#include "quiz/StartTest.h"
#include "quiz/TestState.h"
#include "tests/quiz/StartCases.h"

#include <QTest>

using namespace quiz;
using startcases::firstPlaces;

namespace {

// Marks every place so that a test sees which ones a start wrote.
void fillWith(int value) {
    Order.fill(value);
    Key.fill(value);
    Given.fill(value);
    Position = value;
    CorrectCount = value;
    Remaining = value;
    QuestionCount = value;
}

} // namespace

class TestTestStart : public QObject {
    Q_OBJECT

private slots:
    // Every test starts from the state of a fresh program.
    void init() { resetTestState(); }

    // Two starts after start-up ask the orders a learner sees, each key with its question, and
    // leave the generator where 400 draws take it.
    void twoStartsAfterStartUp() {
        startTestState(4, "3142");
        QCOMPARE(firstPlaces(Order, 4), (QList<int>{1, 2, 4, 3}));
        QCOMPARE(firstPlaces(Key, 4), (QList<int>{3, 1, 2, 4}));
        startTestState(4, "3142");
        QCOMPARE(firstPlaces(Order, 4), (QList<int>{4, 1, 2, 3}));
        QCOMPARE(firstPlaces(Key, 4), (QList<int>{2, 3, 1, 4}));
        std::uint32_t seed = 0;
        for (int i = 0; i < 400; ++i)
            seed = RandomBelow(seed, 4).seed;
        QCOMPARE(RandomSeed, seed);
    }

    void runStateAfterAStart() {
        fillWith(77);
        int resets = 0;
        startTestState(6, "123412", [&] { ++resets; });
        QCOMPARE(resets, 1);
        QCOMPARE(CorrectCount, 0);
        QCOMPARE(Remaining, 7);
        QCOMPARE(QuestionCount, 6);
        QCOMPARE(Position, 1);
        for (size_t p = 1; p <= 6; ++p)
            QCOMPARE(Given[p], 0);
        QList<int> sorted = firstPlaces(Order, 6);
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, (QList<int>{1, 2, 3, 4, 5, 6}));
        // The places after the count keep what an earlier test left there.
        for (size_t p = 7; p <= 10; ++p) {
            QCOMPARE(Order[p], 77);
            QCOMPARE(Key[p], 77);
            QCOMPARE(Given[p], 77);
        }
    }

    // The review row is reset once, right after position 1 is set up and before position 2.
    void reviewRowResetAfterPositionOne() {
        fillWith(77);
        QList<int> seen;
        startTestState(3, "421", [&] {
            seen << Order[1] << Key[1] << Given[1] << Order[2] << Key[2] << int(RandomSeed);
        });
        QCOMPARE(seen, (QList<int>{1, 4, 0, 77, 77, 0}));
    }

    void aSmallerTestAfterABiggerOne() {
        startTestState(6, "111111");
        const int order5 = Order[5];
        const int order6 = Order[6];
        startTestState(4, "2222");
        QCOMPARE(Order[5], order5);
        QCOMPARE(Order[6], order6);
        QList<int> sorted = firstPlaces(Order, 4);
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, (QList<int>{1, 2, 3, 4}));
    }

    void badKey_data() { startcases::addBadKeyRows(); }
    // The positions before the bad character are set up, the generator is not drawn from.
    void badKey() {
        const auto [count, bytes, message, failingPosition] = startcases::fetchBadKey();
        fillWith(77);
        int resets = 0;
        try {
            startTestState(count, bytes, [&] { ++resets; });
            QFAIL("no error");
        } catch (const platform::EConvertError& error) {
            QCOMPARE(error.message(), message);
        }
        QCOMPARE(CorrectCount, 0);
        QCOMPARE(Remaining, count + 1);
        QCOMPARE(QuestionCount, count);
        QCOMPARE(resets, failingPosition > 1 ? 1 : 0);
        for (int p = 1; p < failingPosition; ++p) {
            QCOMPARE(Order[size_t(p)], p);
            QCOMPARE(Key[size_t(p)], bytes[size_t(p - 1)] - '0');
            QCOMPARE(Given[size_t(p)], 0);
        }
        QCOMPARE(Order[size_t(failingPosition)], failingPosition);
        QCOMPARE(Key[size_t(failingPosition)], 77);
        if (failingPosition < 10)
            QCOMPARE(Order[size_t(failingPosition) + 1], 77);
        QCOMPARE(RandomSeed, 0u);
        QCOMPARE(Position, 77);
    }

    void countsTheStoreCannotHoldAreRefused_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << 0 << QStringLiteral("В тесте нет ни одного вопроса.");
        QTest::newRow("11") << 11 << QStringLiteral("В тесте больше десяти вопросов.");
    }
    // Refused before anything changes.
    void countsTheStoreCannotHoldAreRefused() {
        QFETCH(int, count);
        QFETCH(QString, message);
        fillWith(77);
        try {
            startTestState(count, "12341234123");
            QFAIL("no error");
        } catch (const platform::Exception& error) {
            QCOMPARE(error.message(), message);
        }
        QCOMPARE(QuestionCount, 77);
        QCOMPARE(CorrectCount, 77);
        QCOMPARE(Order[1], 77);
        QCOMPARE(RandomSeed, 0u);
    }

    void ticks_data() {
        QTest::addColumn<QList<int>>("from");
        QTest::addColumn<QList<int>>("to");
        QTest::newRow("a second") << QList<int>{0, 0, 0} << QList<int>{0, 0, 1};
        QTest::newRow("a minute") << QList<int>{0, 0, 59} << QList<int>{0, 1, 0};
        QTest::newRow("an hour") << QList<int>{0, 59, 59} << QList<int>{1, 0, 0};
        QTest::newRow("past 23:59:59") << QList<int>{23, 59, 59} << QList<int>{0, 0, 0};
    }
    // The tick writes the clock counters and nothing else.
    void ticks() {
        QFETCH(QList<int>, from);
        QFETCH(QList<int>, to);
        fillWith(77);
        Hours = from[0];
        Minutes = from[1];
        Seconds = from[2];
        tickClock();
        QCOMPARE((QList<int>{Hours, Minutes, Seconds}), to);
        QCOMPARE(Position, 77);
        QCOMPARE(RandomSeed, 0u);
    }
};

QTEST_APPLESS_MAIN(TestTestStart)
#include "test_teststart.moc"
