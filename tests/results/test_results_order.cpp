// The attempts table's order by moment: the same as comparing moments and then numbers, for
// journals of every size and span, ties and all.

#include "results/core/MomentOrder.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <random>

using results::MomentItem;

// Each data row makes a list of random moments, sorts one copy with std::sort and another with
// sortByMoment, and requires both to match item by item. The rows differ in size, span, sign and
// in whether the numbers already rise with position.
class TestResultsOrder : public QObject {
    Q_OBJECT
private slots:
    void sameAsComparing_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("span");
        QTest::addColumn<bool>("numbersInOrder");
        // A lab's year: many attempts started in the same second.
        QTest::newRow("a year, numbers in order")
            << 100000 << qint64(1772662530) << qint64(30000000) << true;
        QTest::newRow("a year, numbers shuffled")
            << 50000 << qint64(1772662530) << qint64(30000000) << false;
        QTest::newRow("few seconds, many ties") << 20000 << qint64(1772662530) << qint64(7) << true;
        QTest::newRow("before 1970") << 20000 << qint64(-5000000) << qint64(10000000) << true;
        QTest::newRow("wider than the passes") << 20000 << qint64(0) << (qint64(1) << 40) << true;
        // The offset is at most 2^63 - 2, so added to the smallest value it reaches -2 at most and
        // never overflows.
        QTest::newRow("the whole range") << 20000 << std::numeric_limits<qint64>::min()
                                         << std::numeric_limits<qint64>::max() << true;
        QTest::newRow("small") << 100 << qint64(1772662530) << qint64(1000) << false;
    }
    void sameAsComparing() {
        QFETCH(int, count);
        QFETCH(qint64, first);
        QFETCH(qint64, span);
        QFETCH(bool, numbersInOrder);
        std::mt19937_64 random(11);
        std::vector<MomentItem> items;
        // Numbers 0, 3, 6 and so on never repeat, so no two items are equal and just one order is
        // right.
        for (int i = 0; i < count; ++i)
            items.emplace_back(first + std::int64_t(random() % std::uint64_t(span)),
                               std::uint32_t(i * 3));
        // Unshuffled, a stable sort by moment alone would pass; shuffled, ties must really be
        // ordered by number.
        if (!numbersInOrder)
            std::shuffle(items.begin(), items.end(), random);
        std::vector<MomentItem> expected = items;
        std::sort(expected.begin(), expected.end());
        results::sortByMoment(items);
        QVERIFY(items == expected);
    }
};

QTEST_GUILESS_MAIN(TestResultsOrder)
#include "test_results_order.moc"
