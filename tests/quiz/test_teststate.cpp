// The test state's start values: what every window finds before the first test.

#include "quiz/Random.h"
#include "quiz/TestState.h"

#include <QTest>

using namespace quiz;

class TestTestState : public QObject {
    Q_OBJECT

private slots:
    void startValues() {
        TopicFiles.append("a.klt");
        TestLines.append("line");
        for (kltRec& record : Questions) {
            record.Question.append("q");
            record.Answers.append("a");
            record.Picture = "p.bmp";
        }
        Remaining = Hours = Minutes = Seconds = 3;
        ReviewMode = true;
        Order.fill(4);
        Key.fill(4);
        Given.fill(4);
        Position = CorrectCount = QuestionCount = Choice = 5;
        RandomSeed = 6;

        resetTestState();

        QCOMPARE(TopicFiles.count(), 0);
        QCOMPARE(TestLines.count(), 0);
        for (const kltRec& record : Questions) {
            QCOMPARE(record.Question.count(), 0);
            QCOMPARE(record.Answers.count(), 0);
            QVERIFY(record.Picture.empty());
        }
        for (int value :
             {Remaining, Hours, Minutes, Seconds, Position, CorrectCount, QuestionCount, Choice})
            QCOMPARE(value, 0);
        QCOMPARE(ReviewMode, false);
        for (size_t p = 0; p <= size_t(kMaxQuestions); ++p) {
            QCOMPARE(Order[p], 0);
            QCOMPARE(Key[p], 0);
            QCOMPARE(Given[p], 0);
        }
        QCOMPARE(RandomSeed, 0u);
    }
};

QTEST_APPLESS_MAIN(TestTestState)
#include "test_teststate.moc"
