// The values of a test start: the key by position and its conversion error, the refusal of
// counts the store cannot hold, and the shuffle with the generator's state it leaves.

#include "platform/Errors.h"
#include "quiz/Random.h"
#include "quiz/StartTest.h"
#include "tests/quiz/StartCases.h"

#include <QTest>
#include <functional>

using namespace quiz;
using startcases::firstPlaces;

namespace {

// Position p holding question p, as a start sets it before the shuffle.
PositionArray inFileOrder(int count) {
    PositionArray order{};
    for (int p = 1; p <= count; ++p)
        order[size_t(p)] = p;
    return order;
}

// A start of count questions from the generator's state seed.
Shuffle start(int count, const std::string& keyLine, std::uint32_t seed) {
    return shuffle(inFileOrder(count), keyByPosition(keyLine, count), count, seed);
}

// The generator's state after draws calls from 0.
std::uint32_t stateAfter(int draws) {
    std::uint32_t seed = 0;
    for (int i = 0; i < draws; ++i)
        seed = RandomBelow(seed, 10).seed;
    return seed;
}

} // namespace

class TestStartTest : public QObject {
    Q_OBJECT

private slots:
    void ordersOfTheFirstAndSecondTest_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        QTest::newRow("1") << 1 << QList<int>{1} << QList<int>{1};
        QTest::newRow("2") << 2 << QList<int>{2, 1} << QList<int>{1, 2};
        QTest::newRow("3") << 3 << QList<int>{1, 2, 3} << QList<int>{3, 2, 1};
        QTest::newRow("4") << 4 << QList<int>{1, 2, 4, 3} << QList<int>{4, 1, 2, 3};
        QTest::newRow("5") << 5 << QList<int>{3, 4, 1, 2, 5} << QList<int>{2, 4, 1, 5, 3};
        QTest::newRow("6") << 6 << QList<int>{2, 6, 4, 5, 1, 3} << QList<int>{5, 4, 6, 1, 3, 2};
        QTest::newRow("7") << 7 << QList<int>{5, 3, 4, 6, 7, 1, 2}
                           << QList<int>{4, 3, 7, 1, 2, 6, 5};
        QTest::newRow("8") << 8 << QList<int>{2, 7, 8, 5, 3, 6, 1, 4}
                           << QList<int>{6, 2, 1, 8, 7, 3, 5, 4};
        QTest::newRow("9") << 9 << QList<int>{5, 3, 1, 4, 9, 7, 8, 6, 2}
                           << QList<int>{3, 1, 7, 5, 2, 9, 6, 8, 4};
        QTest::newRow("10") << 10 << QList<int>{9, 2, 7, 5, 6, 10, 8, 4, 3, 1}
                            << QList<int>{1, 5, 2, 7, 3, 10, 6, 8, 9, 4};
    }
    void ordersOfTheFirstAndSecondTest() {
        QFETCH(int, count);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        // Ten different digits: each key must travel with its question.
        const std::string keyLine = "1234567890";
        std::uint32_t seed = 0;
        for (const QList<int>& expected : {first, second}) {
            const Shuffle shuffled = start(count, keyLine, seed);
            QCOMPARE(firstPlaces(shuffled.order, count), expected);
            for (int p = 1; p <= count; ++p)
                QCOMPARE(shuffled.key[size_t(p)], shuffled.order[size_t(p)] % 10);
            seed = shuffled.seed;
        }
        // Every start draws 200 numbers from the generator, whatever the count.
        QCOMPARE(seed, stateAfter(400));
    }

    // The second test's order does not depend on the size of the first.
    void theSecondOrderWhateverTheFirstCount() {
        for (int firstCount = 1; firstCount <= kMaxQuestions; ++firstCount) {
            const std::uint32_t seed = start(firstCount, "1111111111", 0).seed;
            QCOMPARE(firstPlaces(start(4, "1234", seed).order, 4), (QList<int>{4, 1, 2, 3}));
            QCOMPARE(firstPlaces(start(10, "1234567890", seed).order, 10),
                     (QList<int>{1, 5, 2, 7, 3, 10, 6, 8, 9, 4}));
        }
    }

    void keyByPosition_data() {
        QTest::addColumn<QString>("keyLine");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<int>>("key");
        QTest::newRow("3142") << "3142" << QList<int>{1, 2, 4, 3} << QList<int>{3, 1, 2, 4};
        QTest::newRow("31425: the fifth character is ignored")
            << "31425" << QList<int>{1, 2, 4, 3} << QList<int>{3, 1, 2, 4};
        QTest::newRow("digits 0 and 5..9 are stored")
            << "0597" << QList<int>{1, 2, 4, 3} << QList<int>{0, 5, 7, 9};
    }
    // What the learner is asked, and the key each question is checked against.
    void keyByPosition() {
        QFETCH(QString, keyLine);
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, key);
        const Shuffle shuffled = start(4, keyLine.toStdString(), 0);
        QCOMPARE(firstPlaces(shuffled.order, 4), order);
        QCOMPARE(firstPlaces(shuffled.key, 4), key);
    }

    void keyBeforeTheShuffle() {
        const PositionArray key = quiz::keyByPosition("31425", 4);
        QCOMPARE(firstPlaces(key, kMaxQuestions), (QList<int>{3, 1, 4, 2, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(key[0], 0);
        QCOMPARE(keyDigit("31425", 5), 5);
    }

    // The places after the count keep what an earlier test left there; one question exchanges
    // nothing and still draws 200 numbers.
    void theShuffleKeepsThePlacesAfterTheCount_data() {
        QTest::addColumn<int>("count");
        for (int count : {1, 4, 6, 10})
            QTest::addRow("%d", count) << count;
    }
    void theShuffleKeepsThePlacesAfterTheCount() {
        QFETCH(int, count);
        PositionArray order;
        PositionArray key;
        order.fill(77);
        key.fill(78);
        for (int p = 1; p <= count; ++p) {
            order[size_t(p)] = p;
            key[size_t(p)] = p % 10;
        }
        const Shuffle shuffled = shuffle(order, key, count, 0);
        QCOMPARE(shuffled.seed, stateAfter(200));
        QCOMPARE(shuffled.order[0], 77);
        QCOMPARE(shuffled.key[0], 78);
        for (size_t p = size_t(count) + 1; p <= size_t(kMaxQuestions); ++p) {
            QCOMPARE(shuffled.order[p], 77);
            QCOMPARE(shuffled.key[p], 78);
        }
        QList<int> sorted = firstPlaces(shuffled.order, count);
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, firstPlaces(inFileOrder(count), count));
        if (count == 1)
            QCOMPARE(shuffled.order[1], 1);
    }

    void badKey_data() { startcases::addBadKeyRows(); }
    // Each position before the bad one reads its digit; the bad one fails alone and as part of
    // the whole key.
    void badKey() {
        const startcases::BadKey row = startcases::fetchBadKey();
        for (int p = 1; p < row.failingPosition; ++p)
            QCOMPARE(keyDigit(row.keyLine, p), row.keyLine[size_t(p - 1)] - '0');
        for (const auto& read :
             {std::function<void()>([&] { keyDigit(row.keyLine, row.failingPosition); }),
              std::function<void()>([&] { quiz::keyByPosition(row.keyLine, row.count); })}) {
            try {
                read();
                QFAIL("no error");
            } catch (const platform::EConvertError& error) {
                QCOMPARE(error.message(), row.message);
            }
        }
    }

    void countsTheStoreCannotHoldAreRefused_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << 0 << QStringLiteral("В тесте нет ни одного вопроса.");
        QTest::newRow("-1") << -1 << QStringLiteral("В тесте нет ни одного вопроса.");
        QTest::newRow("11") << 11 << QStringLiteral("В тесте больше десяти вопросов.");
    }
    void countsTheStoreCannotHoldAreRefused() {
        QFETCH(int, count);
        QFETCH(QString, message);
        try {
            requireStorableCount(count);
            QFAIL("no error");
        } catch (const platform::Exception& error) {
            QCOMPARE(error.message(), message);
        }
    }

    void countsTheStoreHolds() {
        for (int count = 1; count <= kMaxQuestions; ++count)
            requireStorableCount(count); // throws on a fault, which fails the test
    }
};

QTEST_APPLESS_MAIN(TestStartTest)
#include "test_starttest.moc"
