// The teacher's window over a class's journal, driven through its controls: the rows, the
// filters, an attempt's detail with the question texts from the teacher's tests, sorting, and a
// record appended to a machine's file reaching «Сейчас» through the folder's watcher.

#include "results/core/AttemptsModel.h"
#include "results/core/DetailModel.h"
#include "results/core/NowModel.h"
#include "results/window/AnalysisPage.h"
#include "results/window/AttemptsPage.h"
#include "results/window/ChartPanel.h"
#include "results/window/LearnerPage.h"
#include "results/window/NowPage.h"
#include "results/window/ResultsWindow.h"
#include "tests/results/ClassJournal.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString cell(QAbstractItemModel* model, int row, int column) {
    return model->index(row, column).data().toString();
}

// Types text as a keyboard of any layout does: each key press carries its character.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Duplicates and order are dropped, so comparing with a one-value set shows that every row has
// this value. An empty table fails such a comparison, because its set is empty.
QSet<QString> distinct(const QStringList& values) {
    return QSet<QString>(values.begin(), values.end());
}

// Rows are read from top to bottom as the model gives them, so the list also shows the current
// sorting and filters.
QStringList column(QAbstractItemModel* model, int c) {
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << cell(model, r, c);
    return values;
}

} // namespace

// Each test opens a real window over a freshly written sample journal, works its controls and
// compares the models' cells with the attempts kept in m_written. Expected values are mostly
// computed from those attempts, so the window and the test start from the same data. Qt Test calls
// initTestCase once and init before each test, so no test depends on what another one appended.
class TestTeacherWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_journal, m_tests;
    sample::ClassJournal m_written;
    std::int64_t m_now = 0;

private slots:
    // The variable is set before any window exists, so settings found through it stay in the
    // temporary folder and the user's own are left alone.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }

    // The folders carry the test's name, such as journal-nowFollowsTheFolder, because m_dir is
    // shared by all the tests and a record appended in one must not show up in another.
    void init() {
        m_journal = m_dir.filePath(QStringLiteral("journal-%1").arg(QTest::currentTestFunction()));
        m_tests = m_dir.filePath(QStringLiteral("tests-%1").arg(QTest::currentTestFunction()));
        QDir().mkpath(m_journal);
        QDir().mkpath(m_tests);
        // Kept for the whole test, so that records appended later are timed from the same moment
        // as the journal.
        m_now = QDateTime::currentSecsSinceEpoch();
        m_written = sample::writeClassJournal(m_journal, m_tests, m_now);
    }

    void attemptsFiltersAndDetail() {
        results::TestLibrary library;
        library.scan(m_tests);
        journal::LiveJournal journal;
        results::ResultsWindow window(journal, library);
        window.show();
        // A widget has the focus only in an active window, so the hasFocus check near the end
        // needs this wait.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.openFolder(m_journal));
        results::AttemptsPage* page = window.attemptsPage();
        QTableView* table = page->table();
        QAbstractItemModel* model = table->model();
        QCOMPARE(model->rowCount(), qsizetype(m_written.attempts.size()));
        // Newest first.
        QStringList starts = column(model, results::AttemptsModel::Start);
        // The shown texts are compared, not the moments, so attempts with the same text may stand
        // in either order.
        QStringList sorted = starts;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        QCOMPARE(starts, sorted);

        // findChild without a name takes the first combo box it meets; the accessible name proves
        // that it is the class filter.
        auto* group = page->findChild<QComboBox*>();
        QVERIFY(group && group->accessibleName() == QStringLiteral("Класс"));
        group->setCurrentIndex(group->findText(QStringLiteral("7Б")));
        const int inB = int(std::count_if(m_written.attempts.begin(), m_written.attempts.end(),
                                          [](const auto& a) { return a.start.group == "7Б"; }));
        QCOMPARE(model->rowCount(), inB);
        // The count alone would also pass with the right number of wrong rows.
        QCOMPARE(distinct(column(model, results::AttemptsModel::Group)),
                 QSet<QString>{QStringLiteral("7Б")});
        // The class filter is lifted first, or the name search below would count only the rows
        // that pass both.
        group->setCurrentIndex(0);

        // The name search takes part of a name, in any letter case, or the login.
        auto* name = page->findChild<QLineEdit*>();
        type(name, QStringLiteral("иванова"));
        QCOMPARE(distinct(column(model, results::AttemptsModel::Learner)),
                 QSet<QString>{QStringLiteral("Иванова Анна")});
        QCOMPARE(model->rowCount(), 10);
        // The guest has a login, gost, but no learner name, so this one row can be found only
        // through the login, here in the other letter case.
        name->setText(QStringLiteral("GOST"));
        QCOMPARE(model->rowCount(), 1);
        name->clear();
        QCOMPARE(model->rowCount(), qsizetype(m_written.attempts.size()));

        // The oldest attempt of Petrov: its answers and the question texts of the file.
        table->sortByColumn(results::AttemptsModel::Start, Qt::AscendingOrder);
        // Row 1 in ascending order must be the second attempt written. The learner is checked
        // before the detail is, so a change in the sample's order fails here and not in the
        // answers below.
        const sample::Attempt& petrov = m_written.attempts[1];
        QCOMPARE(cell(model, 1, results::AttemptsModel::Learner), petrov.start.learner);
        // The focus starts in the table, so that finding it in the answers later shows that Enter
        // moved it.
        table->setFocus();
        table->setCurrentIndex(model->index(1, 0));
        // Looked up by object name, because the page holds the attempts table too.
        auto* detail = page->findChild<QTableView*>(QStringLiteral("Ответы попытки"));
        QAbstractItemModel* answers = detail->model();
        QCOMPARE(answers->rowCount(), petrov.start.count);
        const QStringList options{QStringLiteral("Лена"), QStringLiteral("Обь"),
                                  QStringLiteral("Волга"), QStringLiteral("Енисей")};
        // Row p is compared with the written answer p, so the detail must keep the order of the
        // answers and not sort them by question number.
        for (int p = 0; p < petrov.start.count; ++p) {
            const auto& answer = petrov.answers[size_t(p)];
            QCOMPARE(cell(answers, p, results::DetailModel::Question),
                     QString::number(answer.question));
            QCOMPARE(cell(answers, p, results::DetailModel::Correct),
                     answer.correct ? QStringLiteral("верно") : QStringLiteral("неверно"));
            // Only the option's number is compared: a chosen 2 must begin with "2. ", whatever
            // text follows.
            QVERIFY(cell(answers, p, results::DetailModel::Chosen)
                        .startsWith(QString::number(answer.chosen) + QStringLiteral(". ")));
            // The texts come from the scanned test file, not from the journal. Question 1 stands
            // for the rest; its right answer is the first option.
            if (answer.question == 1) {
                QCOMPARE(cell(answers, p, results::DetailModel::Text),
                         QStringLiteral("Самая длинная река России?"));
                QCOMPARE(cell(answers, p, results::DetailModel::Right),
                         QStringLiteral("1. ") + options[0]);
            }
        }
        // Enter on the row gives the keyboard to its answers.
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(detail->hasFocus());

        // Sorting by percent, the unfinished last when ascending... first.
        table->sortByColumn(results::AttemptsModel::Percent, Qt::DescendingOrder);
        const QStringList percents = column(model, results::AttemptsModel::Percent);
        // An empty percent counts as -1, below a real 0, so unfinished attempts must follow even
        // the worst finished ones. Comparing numbers matters too: as text, "80" would come before
        // "100" in descending order.
        for (int r = 1; r < percents.size(); ++r)
            QVERIFY((percents[r - 1].isEmpty() ? -1 : percents[r - 1].toInt()) >=
                    (percents[r].isEmpty() ? -1 : percents[r].toInt()));
    }

    // The window is never told about the appended lines: they go straight into the files, so only
    // the watching of the folder can bring them to the tables. The library stays unscanned, as
    // nothing checked here needs question texts.
    void nowFollowsTheFolder() {
        results::TestLibrary library;
        journal::LiveJournal journal;
        results::ResultsWindow window(journal, library);
        window.show();
        QVERIFY(window.openFolder(m_journal));
        QAbstractItemModel* now = window.nowPage()->table()->model();
        QCOMPARE(column(now, results::NowModel::Host),
                 (QStringList{"pc01", "pc02", "pc03", "pc07"}));
        const QStringList states = column(now, results::NowModel::State);
        QCOMPARE(states[0], QStringLiteral("идёт"));
        QVERIFY(states[1].startsWith(QStringLiteral("оценка ")));
        QCOMPARE(states[2], QStringLiteral("прервано"));
        // The number is that of the question being answered, one more than the answers given:
        // three answers of five show as 4.
        QCOMPARE(cell(now, 0, results::NowModel::Question), QStringLiteral("4 из 5"));
        QCOMPARE(cell(now, 3, results::NowModel::Learner), QString());
        QCOMPARE(cell(now, 3, results::NowModel::User), QStringLiteral("gost"));

        // pc07 answers its third question: the row moves on.
        std::mt19937_64 random(5);
        // The attempt before the last must be the one on pc07, since its id goes into the record
        // appended to that machine's file.
        const sample::Attempt& guest = m_written.attempts[m_written.attempts.size() - 2];
        // Positions count from 1 and order from 0, so the third question is order[2].
        journal::AnswerRecord next{guest.start.attempt,
                                   sample::rfc3339(m_now, 180),
                                   3,
                                   guest.start.order[2],
                                   1,
                                   1,
                                   true,
                                   4};
        // The line break ends the record: the journal holds one JSON object per line.
        sample::append(m_journal, QStringLiteral("pc07-gost.jsonl"),
                       journal::toJsonLine(next) + '\n');
        // News of the file arrives through the event loop, which this check keeps running for up
        // to two seconds while it tries again.
        QTRY_COMPARE_WITH_TIMEOUT(cell(now, 3, results::NowModel::Question),
                                  QStringLiteral("4 из 5"), 2000);
        // No wait is needed here, as the row has already taken in the new answer.
        QCOMPARE(cell(now, 3, results::NowModel::Right), QStringLiteral("1"));
        // A new machine starts: a new row.
        const sample::Attempt fresh = sample::makeAttempt(
            random, m_written.tests[1], QStringLiteral("pc10"), QStringLiteral("ucenik10"),
            QStringLiteral("Новиков Юрий"), QStringLiteral("7Б"), m_now, 180, 1, 0);
        // Only the start record is written, into a file that did not exist before. With no answers
        // yet, the attempt must show question 1 of 4.
        sample::append(m_journal, QStringLiteral("pc10-ucenik10.jsonl"),
                       journal::toJsonLine(fresh.start) + '\n');
        QTRY_COMPARE_WITH_TIMEOUT(now->rowCount(), 5, 2000);
        QCOMPARE(cell(now, 4, results::NowModel::Learner), QStringLiteral("Новиков Юрий"));
        QCOMPARE(cell(now, 4, results::NowModel::Question), QStringLiteral("1 из 4"));
        // The attempts table has it too, in its place by the order (newest first).
        QAbstractItemModel* attempts = window.attemptsPage()->table()->model();
        // Two records were appended but only one row is added: the answer from pc07 belongs to an
        // attempt already listed.
        QCOMPARE(attempts->rowCount(), qsizetype(m_written.attempts.size()) + 1);
        QCOMPARE(cell(attempts, 0, results::AttemptsModel::Learner),
                 QStringLiteral("Новиков Юрий"));
    }

    // The expected sentences are built from the written attempts and compared with the text of the
    // charts on the analysis and learner pages, so the numbers can be read without seeing the
    // drawing.
    void chartsHaveTheirNumbersInText() {
        results::TestLibrary library;
        library.scan(m_tests);
        journal::LiveJournal journal;
        results::ResultsWindow window(journal, library);
        window.show();
        QVERIFY(window.openFolder(m_journal));
        window.tabs()->setCurrentWidget(window.analysisPage());
        QComboBox* tests = window.analysisPage()->tests();
        // The item is matched by its beginning, so it may carry more text after the title.
        tests->setCurrentIndex(tests->findText(QStringLiteral("Дроби"), Qt::MatchStartsWith));
        // Indexed by the grade itself, so a 4 adds to grades[4] and places 0 and 1 do not enter
        // the sentence. Unfinished attempts have no grade and are skipped.
        int grades[6] = {};
        for (const auto& a : m_written.attempts)
            if (a.finish && a.start.title == QStringLiteral("Дроби"))
                ++grades[a.finish->grade];
        const QString expected = QStringLiteral("оценка 2: %1; оценка 3: %2; оценка 4: %3; "
                                                "оценка 5: %4.")
                                     .arg(grades[2])
                                     .arg(grades[3])
                                     .arg(grades[4])
                                     .arg(grades[5]);
        results::ChartPanel* chart = window.analysisPage()->grades();
        QCOMPARE(chart->text(), expected);
        QCOMPARE(chart->view()->accessibleName(), QStringLiteral("Распределение оценок"));
        // The chart view's description must be the same sentence as the visible text, which gives
        // a screen reader the same numbers.
        QCOMPARE(chart->view()->accessibleDescription(), expected);
        // Only this part is looked for, so the other questions' shares may change without failing
        // the test.
        QVERIFY(window.analysisPage()->shares()->text().contains(
            QStringLiteral("вопрос 4: 33 %, проверьте ключ")));

        window.tabs()->setCurrentWidget(window.learnerPage());
        QComboBox* learners = window.learnerPage()->learners();
        learners->setCurrentIndex(learners->findText(QStringLiteral("Попов Егор, 7Б")));
        // The parts follow the order of the written attempts, and the chart's text must list them
        // in that order. Dates are taken at a fixed three hours ahead of UTC, whatever the
        // machine's zone: a start at 22:00 UTC belongs to the next day.
        QStringList parts;
        for (const auto& a : m_written.attempts)
            if (a.finish && a.start.learner == QStringLiteral("Попов Егор"))
                parts << QStringLiteral("%1 «%2»: %3 %")
                             .arg(QDateTime::fromSecsSinceEpoch(a.startUtc, QTimeZone(10800))
                                      .toString(QStringLiteral("yyyy-MM-dd")),
                                  a.start.title)
                             .arg(a.finish->percent);
        QCOMPARE(window.learnerPage()->chart()->text(),
                 QStringLiteral("Завершённые попытки: ") + parts.join(QStringLiteral("; ")) + u'.');
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestTeacherWindow)
#include "test_teacher_window.moc"
