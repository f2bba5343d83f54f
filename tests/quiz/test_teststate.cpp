// The test state's start values: what every window finds before the first test, and what a
// reset gives back after a test has changed everything.

#include "quiz/TestState.h"

#include <QTest>
#include <functional>

using namespace quiz;

namespace {

// Every variable of the state, read as a number (a list by its length, a flag as 0 or 1).
struct Variable {
    const char* name;
    std::function<qint64()> read;
    std::function<void()> change; // what a test leaves in it
};

qint64 storeLines() {
    qint64 lines = 0;
    for (const kltRec& record : Questions)
        lines += record.Question.count() + record.Answers.count() + qint64(record.Picture.size());
    return lines;
}

qint64 nonZero(const PositionArray& values) {
    qint64 total = 0;
    for (int value : values)
        total += value != 0 ? 1 : 0;
    return total;
}

const QList<Variable>& stateVariables() {
    static const QList<Variable> list{
        {"TopicFiles", [] { return qint64(TopicFiles.count()); },
         [] { TopicFiles.append("a.klt"); }},
        {"TestLines", [] { return qint64(TestLines.count()); }, [] { TestLines.append("line"); }},
        {"Questions", storeLines,
         [] {
             for (kltRec& record : Questions) {
                 record.Question.append("q");
                 record.Answers.append("a");
                 record.Picture = "p.bmp";
             }
         }},
        {"Remaining", [] { return qint64(Remaining); }, [] { Remaining = 3; }},
        {"Hours", [] { return qint64(Hours); }, [] { Hours = 3; }},
        {"Minutes", [] { return qint64(Minutes); }, [] { Minutes = 3; }},
        {"Seconds", [] { return qint64(Seconds); }, [] { Seconds = 3; }},
        {"ReviewMode", [] { return qint64(ReviewMode); }, [] { ReviewMode = true; }},
        {"Order", [] { return nonZero(Order); }, [] { Order.fill(4); }},
        {"Key", [] { return nonZero(Key); }, [] { Key.fill(4); }},
        {"Given", [] { return nonZero(Given); }, [] { Given.fill(4); }},
        {"Position", [] { return qint64(Position); }, [] { Position = 5; }},
        {"CorrectCount", [] { return qint64(CorrectCount); }, [] { CorrectCount = 5; }},
        {"QuestionCount", [] { return qint64(QuestionCount); }, [] { QuestionCount = 5; }},
        {"Choice", [] { return qint64(Choice); }, [] { Choice = 5; }},
        {"RandomSeed", [] { return qint64(RandomSeed); }, [] { RandomSeed = 6; }},
    };
    return list;
}

} // namespace

class TestTestState : public QObject {
    Q_OBJECT

    QList<qint64> m_atProgramStart;

private slots:
    // Read before any test function touches the state: the values of a fresh program.
    void initTestCase() {
        for (const Variable& variable : stateVariables())
            m_atProgramStart << variable.read();
    }

    void variables_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < stateVariables().size(); ++i)
            QTest::newRow(stateVariables()[i].name) << i;
    }
    // Each variable is 0 (lists empty, flags false) at program start, and a reset after every
    // variable has been changed gives the start value back.
    void variables() {
        QFETCH(int, index);
        QCOMPARE(m_atProgramStart[index], qint64(0));
        for (const Variable& variable : stateVariables())
            variable.change();
        QVERIFY(stateVariables()[index].read() != 0);
        resetTestState();
        QCOMPARE(stateVariables()[index].read(), qint64(0));
    }

    // Every record's lists are emptied; the picture names only when asked, since the return to
    // the menu keeps them until the next load sets them again.
    void clearingTheStore_data() {
        QTest::addColumn<bool>("clearPictures");
        QTest::newRow("keep the pictures") << false;
        QTest::newRow("clear the pictures") << true;
    }
    void clearingTheStore() {
        QFETCH(bool, clearPictures);
        QuestionStore store;
        for (kltRec& record : store) {
            record.Question.append("q");
            record.Question.append("q2");
            record.Answers.append("a");
            record.Picture = "p.bmp";
        }
        clearQuestions(store, clearPictures ? Pictures::clear : Pictures::keep);
        for (const kltRec& record : store) {
            QCOMPARE(record.Question.count(), 0);
            QCOMPARE(record.Answers.count(), 0);
            QCOMPARE(record.Picture, clearPictures ? std::string() : std::string("p.bmp"));
        }
    }
};

QTEST_APPLESS_MAIN(TestTestState)
#include "test_teststate.moc"
