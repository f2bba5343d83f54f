// The program's generator: its fixed sequence from 0, its range, and a step per call.

#include "quiz/Random.h"
#include "quiz/TestState.h"

#include <QTest>

using namespace quiz;

class TestRandom : public QObject {
    Q_OBJECT

private slots:
    void init() { resetTestState(); }

    void tenDrawsOfFour() {
        QList<int> draws;
        for (int i = 0; i < 10; ++i)
            draws.append(RandomBelow(4));
        QCOMPARE(draws, (QList<int>{0, 0, 3, 0, 1, 2, 1, 0, 1, 1}));
    }

    void stateSteps_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("10") << 10;
    }
    // Every call advances the state by one step of seed * 134775813 + 1, whatever n is.
    void stateSteps() {
        QFETCH(int, n);
        RandomBelow(n);
        QCOMPARE(RandomSeed, 1u);
        RandomBelow(n);
        QCOMPARE(RandomSeed, 134775814u);
        RandomBelow(n);
        QCOMPARE(RandomSeed, std::uint32_t(134775814u * 134775813u + 1u));
    }

    void resultsStayInRange_data() {
        QTest::addColumn<int>("n");
        for (int n : {0, 1, 2, 3, 7, 10})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void resultsStayInRange() {
        QFETCH(int, n);
        QSet<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int r = RandomBelow(n);
            QVERIFY(r >= 0);
            QVERIFY(r < std::max(n, 1));
            seen.insert(r);
        }
        QCOMPARE(seen.size(), qsizetype(std::max(n, 1)));
    }

    void highHalfOfTheProduct() {
        RandomSeed = 0xFFFFFFFEu; // the next state is 0xFFFFFFFE * 134775813 + 1 mod 2^32
        const std::uint32_t next = 0xFFFFFFFEu * 134775813u + 1u;
        QCOMPARE(RandomBelow(10), int((std::uint64_t(10) * next) >> 32));
    }
};

QTEST_APPLESS_MAIN(TestRandom)
#include "test_random.moc"
