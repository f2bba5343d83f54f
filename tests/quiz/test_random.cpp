// The program's generator: its fixed sequence from 0, its range, and a step per call.

#include "quiz/Random.h"

#include <QTest>

using namespace quiz;

class TestRandom : public QObject {
    Q_OBJECT

private slots:
    void tenDrawsOfFour() {
        QList<int> draws;
        std::uint32_t seed = 0;
        for (int i = 0; i < 10; ++i) {
            const Draw draw = RandomBelow(seed, 4);
            draws.append(draw.value);
            seed = draw.seed;
        }
        QCOMPARE(draws, (QList<int>{0, 0, 3, 0, 1, 2, 1, 0, 1, 1}));
    }

    // Single draws: every call advances the state by one step of seed * 134775813 + 1 mod 2^32,
    // whatever n is, and the number is the high half of n times the new state.
    void draws_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("n");
        QTest::addColumn<quint32>("next");
        QTest::addColumn<int>("value");
        for (int n : {0, 1, 10}) {
            QTest::addRow("from 0, n = %d", n) << 0u << n << 1u << 0;
            QTest::addRow("from 1, n = %d", n) << 1u << n << 134775814u << 0;
            QTest::addRow("from 134775814, n = %d", n)
                << 134775814u << n << 3698175007u << (n == 10 ? 8 : 0);
        }
        QTest::newRow("the state wraps; the top of the range")
            << 0xFFFFFFFEu << 10 << 0xEFEEF7F7u << 9;
    }
    void draws() {
        QFETCH(quint32, seed);
        QFETCH(int, n);
        QFETCH(quint32, next);
        QFETCH(int, value);
        const Draw draw = RandomBelow(seed, n);
        QCOMPARE(draw.seed, next);
        QCOMPARE(draw.value, value);
    }

    void resultsStayInRange_data() {
        QTest::addColumn<int>("n");
        for (int n : {0, 1, 2, 3, 7, 10})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void resultsStayInRange() {
        QFETCH(int, n);
        QSet<int> seen;
        std::uint32_t seed = 0;
        for (int i = 0; i < 2000; ++i) {
            const Draw draw = RandomBelow(seed, n);
            QVERIFY(draw.value >= 0);
            QVERIFY(draw.value < std::max(n, 1));
            seen.insert(draw.value);
            seed = draw.seed;
        }
        QCOMPARE(seen.size(), qsizetype(std::max(n, 1)));
    }
};

QTEST_APPLESS_MAIN(TestRandom)
#include "test_random.moc"
