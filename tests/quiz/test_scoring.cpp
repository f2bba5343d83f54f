// The two percentages of the results and the grade with its colours.

#include "platform/Errors.h"
#include "quiz/Scoring.h"

#include <QTest>

using namespace quiz;

// Checks the percentage, grade and colour functions against tables of expected values. Qt Test
// runs each slot ending in _data first, then calls the slot with the same name minus that suffix
// once per row. QFETCH finds a column by its name and type, so a renamed or retyped column must
// change in both slots. The rows share no state, so their order does not matter.
class TestScoring : public QObject {
    Q_OBJECT

private slots:
    void percentOf_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("percent");
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        // 200 / 3 is 66.67, so this row tells truncation (66) from rounding (67).
        QTest::newRow("2 of 3") << 2 << 3 << 66;
        QTest::newRow("7 of 10") << 7 << 10 << 70;
        QTest::newRow("8 of 9") << 8 << 9 << 88;
        QTest::newRow("1 of 9") << 1 << 9 << 11;
        QTest::newRow("0 of 5") << 0 << 5 << 0;
        QTest::newRow("10 of 10") << 10 << 10 << 100;
        QTest::newRow("1 of 1") << 1 << 1 << 100;
        // -100 / 3 is -33.33: truncation gives -33, where rounding down would give -34.
        QTest::newRow("negative truncates toward zero") << -1 << 3 << -33;
    }
    void percentOf() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, percent);
        QCOMPARE(PercentOf(a, b), percent);
    }

    // Passes only if the exception is a platform::Exception or derived from it; returning normally
    // or throwing another type fails.
    void divisionByZeroIsAnError() {
        QVERIFY_THROWS_EXCEPTION(platform::Exception, PercentOf(1, 0));
    }

    // The results of a test: both shares truncated on their own, and the grade from the right
    // share.
    void results_data() {
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("rightPercent");
        QTest::addColumn<int>("wrongPercent");
        QTest::addColumn<int>("grade");
        QTest::newRow("10, 9 right") << 10 << 9 << 90 << 10 << 5;
        QTest::newRow("10, 7 right") << 10 << 7 << 70 << 30 << 4;
        QTest::newRow("10, 5 right") << 10 << 5 << 50 << 50 << 3;
        QTest::newRow("10, 4 right") << 10 << 4 << 40 << 60 << 2;
        QTest::newRow("9, 8 right: 88 is a 4") << 9 << 8 << 88 << 11 << 4;
        // The shares add up to 99, so the wrong share cannot be taken as 100 minus the right one,
        // which would give 34.
        QTest::newRow("3, 2 right: 66 and 33") << 3 << 2 << 66 << 33 << 3;
        QTest::newRow("6, 4 right") << 6 << 4 << 66 << 33 << 3;
        QTest::newRow("7, 5 right") << 7 << 5 << 71 << 28 << 4;
        QTest::newRow("1, right") << 1 << 1 << 100 << 0 << 5;
        QTest::newRow("1, wrong") << 1 << 0 << 0 << 100 << 2;
    }
    void results() {
        QFETCH(int, questions);
        QFETCH(int, right);
        QFETCH(int, rightPercent);
        QFETCH(int, wrongPercent);
        QFETCH(int, grade);
        QCOMPARE(PercentOf(right, questions), rightPercent);
        QCOMPARE(PercentOf(questions - right, questions), wrongPercent);
        // A failed QCOMPARE leaves the slot, so here rightPercent is known to equal the computed
        // share.
        QCOMPARE(gradeFor(rightPercent), grade);
    }

    void gradeBounds_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("grade");
        // Each lower bound (90, 70, 50) is paired with the value just below it, so a bound moved
        // by one, or > in place of >=, fails a row.
        for (const auto& [percent, grade] : std::initializer_list<std::pair<int, int>>{
                 {100, 5}, {90, 5}, {89, 4}, {70, 4}, {69, 3}, {50, 3}, {49, 2}, {0, 2}})
            QTest::newRow(qPrintable(QString::number(percent))) << percent << grade;
    }
    void gradeBounds() {
        QFETCH(int, percent);
        QFETCH(int, grade);
        QCOMPARE(gradeFor(percent), grade);
    }

    void gradeColours_data() {
        QTest::addColumn<int>("grade");
        QTest::addColumn<platform::TColor>("font");
        QTest::addColumn<platform::TColor>("shadow");
        QTest::newRow("5") << 5 << platform::clGreen << platform::clLime;
        QTest::newRow("4") << 4 << platform::clGreen << platform::clLime;
        // The colours change between grades 4 and 3.
        QTest::newRow("3") << 3 << platform::clMaroon << platform::clRed;
        QTest::newRow("2") << 2 << platform::clMaroon << platform::clRed;
    }
    void gradeColours() {
        QFETCH(int, grade);
        QFETCH(platform::TColor, font);
        QFETCH(platform::TColor, shadow);
        QCOMPARE(gradeColors(grade).font, font);
        QCOMPARE(gradeColors(grade).shadow, shadow);
    }
};

QTEST_APPLESS_MAIN(TestScoring)
#include "test_scoring.moc"
