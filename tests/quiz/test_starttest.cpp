// The start of a test: counters, the key by position, the shuffle from the program's generator,
// and the conversion error of a key character with the state it leaves.

#include "platform/Errors.h"
#include "quiz/Random.h"
#include "quiz/StartTest.h"
#include "quiz/TestState.h"

#include <QTest>

using namespace quiz;

namespace {

QList<int> orderOf(int count) {
    QList<int> order;
    for (int p = 1; p <= count; ++p)
        order.append(Order[size_t(p)]);
    return order;
}

QList<int> keyOf(int count) {
    QList<int> key;
    for (int p = 1; p <= count; ++p)
        key.append(Key[size_t(p)]);
    return key;
}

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

std::uint32_t seedAfterDraws(int draws) {
    std::uint32_t seed = 0;
    for (int i = 0; i < draws; ++i)
        seed = seed * 134775813u + 1u;
    return seed;
}

} // namespace

class TestStartTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resetTestState(); }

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
        for (const QList<int>& expected : {first, second}) {
            startTestState(count, keyLine);
            QCOMPARE(orderOf(count), expected);
            for (int p = 1; p <= count; ++p)
                QCOMPARE(Key[size_t(p)], (Order[size_t(p)]) % 10);
        }
        // Every start draws 200 numbers, whatever the count.
        QCOMPARE(RandomSeed, seedAfterDraws(400));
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
    void keyByPosition() {
        QFETCH(QString, keyLine);
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, key);
        startTestState(4, keyLine.toStdString());
        QCOMPARE(orderOf(4), order);
        QCOMPARE(keyOf(4), key);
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
        QList<int> sorted = orderOf(6);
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
        QList<int> sorted = orderOf(4);
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, (QList<int>{1, 2, 3, 4}));
    }

    void badKey_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("keyLine");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("failingPosition");
        QTest::newRow("31x2") << 4 << "31x2"
                              << "'x' is not a valid integer value" << 3;
        QTest::newRow("31 for four questions") << 4 << "31"
                                               << "'' is not a valid integer value" << 3;
        QTest::newRow("empty key line") << 2 << ""
                                        << "'' is not a valid integer value" << 1;
        QTest::newRow("first character") << 1 << "a"
                                         << "'a' is not a valid integer value" << 1;
        QTest::newRow("blank") << 3 << "3 1"
                               << "' ' is not a valid integer value" << 2;
        QTest::newRow("sign") << 2 << "1+"
                              << "'+' is not a valid integer value" << 2;
        QTest::newRow("Cyrillic letter, decoded")
            << 2 << QStringLiteral("2\xE4") << QStringLiteral("'д' is not a valid integer value")
            << 2;
    }
    void badKey() {
        QFETCH(int, count);
        QFETCH(QString, keyLine);
        QFETCH(QString, message);
        QFETCH(int, failingPosition);
        fillWith(77);
        int resets = 0;
        // The key line is bytes; Latin-1 keeps a test's byte as written.
        const QByteArray bytes = keyLine.toLatin1();
        try {
            startTestState(count, bytes.toStdString(), [&] { ++resets; });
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
            QCOMPARE(Key[size_t(p)], bytes[p - 1] - '0');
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
        QCOMPARE(Order[1], 77);
        QCOMPARE(RandomSeed, 0u);
    }
};

QTEST_APPLESS_MAIN(TestStartTest)
#include "test_starttest.moc"
