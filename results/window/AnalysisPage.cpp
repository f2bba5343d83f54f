/*
 * Shows one test's figures as a summary line, two charts and a table of questions. refresh()
 * refills the list of tests and then calls showTest(), which also runs when the user picks another
 * test. showTest() takes the ids from the chosen entry, has analyze() compute the figures anew and
 * hands them to the model and both charts. The journal and the library are held by reference and
 * must outlive the page.
 */
#include "results/window/AnalysisPage.h"

#include "results/core/Csv.h"
#include "results/window/ChartPanel.h"
#include "results/window/Tables.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace results {

AnalysisPage::AnalysisPage(const journal::LiveJournal& journal, const TestLibrary& library,
                           QWidget* parent)
    : QWidget(parent)
    , m_journal(journal)
    , m_library(library)
    , m_tests(new QComboBox(this))
    , m_summary(new QLabel(this))
    , m_grades(new ChartPanel(QStringLiteral("Распределение оценок"), this))
    , m_shares(new ChartPanel(QStringLiteral("Доля правильных ответов по вопросам"), this))
    , m_model(new QuestionsModel(this))
    , m_table(new QTableView(this)) {
    m_tests->setAccessibleName(QStringLiteral("Тест"));
    auto* label = new QLabel(QStringLiteral("&Тест:"), this);
    label->setBuddy(m_tests);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_tests, 1);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* charts = new QWidget(this);
    auto* chartsLayout = new QHBoxLayout(charts);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chartsLayout->addWidget(m_grades, 2);
    chartsLayout->addWidget(m_shares, 3);

    setUpTable(m_table, QStringLiteral("Вопросы теста"));
    m_table->setModel(m_model);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the mode for all sections, which would override it. Question texts can be long,
    // so their column starts at a fixed width and can be dragged instead of growing to fit.
    m_table->horizontalHeader()->setSectionResizeMode(QuestionsModel::Text,
                                                      QHeaderView::Interactive);
    m_table->horizontalHeader()->resizeSection(QuestionsModel::Text, 160);
    m_table->horizontalHeader()->setStretchLastSection(false);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(charts);
    splitter->addWidget(m_table);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_summary);
    layout->addWidget(splitter, 1);
    // The test, the charts' numbers, then the questions.
    setTabOrder(m_tests, m_grades->textLabel());
    setTabOrder(m_grades->textLabel(), m_shares->textLabel());
    setTabOrder(m_shares->textLabel(), m_table);
    // refresh() blocks the list's signals while filling it and calls showTest() itself, so the
    // first analysis runs once even though the connection is already made.
    connect(m_tests, &QComboBox::currentIndexChanged, this, &AnalysisPage::showTest);
    refresh();
    // A view chosen from the menu gives the keyboard to what it is for.
    setFocusProxy(m_tests);
}

void AnalysisPage::refresh() {
    const auto& store = m_journal.store();
    // Taken before the list is cleared, so that the same test can be found again afterwards.
    const QVariant chosen = m_tests->currentData();
    {
        // Clearing, adding and selecting can each emit currentIndexChanged, which would run
        // showTest() on a half-filled list.
        QSignalBlocker block(m_tests);
        m_tests->clear();
        for (const TestKey& key : testsOf(store)) {
            const QString sha = store.text(key.sha256);
            // Both ids are packed into one number, the title in the upper 32 bits: title 5 and
            // hash 9 give 21474836489. The first 8 digits of the hash help tell apart files with
            // the same title.
            m_tests->addItem(store.text(key.title) + QStringLiteral(" (SHA-256 ") + sha.left(8) +
                                 QStringLiteral("…)"),
                             QVariant::fromValue((quint64(key.title) << 32) | key.sha256));
        }
        // findData() gives -1 when the test is no longer listed or none was chosen, and the first
        // entry is taken. On an empty list the index stays -1, which showTest() checks.
        m_tests->setCurrentIndex(std::max(0, m_tests->findData(chosen)));
    }
    showTest();
}

void AnalysisPage::showTest() {
    const auto& store = m_journal.store();
    // With no test to show, the table and both charts are cleared as well, so that no figures of
    // an earlier test stay on view.
    if (m_tests->currentIndex() < 0) {
        m_summary->setText(QStringLiteral("В журнале нет попыток."));
        m_model->show({}, nullptr);
        m_grades->showBars({}, {}, 1, QStringLiteral("попыток"));
        m_grades->setText({});
        m_shares->showBars({}, {}, 1, QStringLiteral("доля"));
        m_shares->setText({});
        return;
    }
    const quint64 key = m_tests->currentData().toULongLong();
    // Undoes the packing of refresh(): 21474836489 >> 32 is 5, and the lower half is 9.
    const TestKey test{journal::TextId(key >> 32), journal::TextId(key & 0xffffffffu)};
    const TestAnalysis analysis = analyze(store, test);
    // nullptr when the library has no file with this hash; the table then leaves the question
    // texts blank.
    const auto* texts = m_library.find(store.text(test.sha256));
    m_model->show(analysis, texts);

    QStringList toCheck;
    for (const QuestionStats& q : analysis.questions)
        if (q.checkKey)
            toCheck << QString::number(q.question);
    QString summary =
        QStringLiteral("«%1», SHA-256 %2. Завершённых попыток: %3, средний процент: %4.")
            .arg(store.text(test.title), store.text(test.sha256))
            .arg(analysis.attempts)
            .arg(decimalComma(analysis.meanPercent, 1));
    if (!toCheck.isEmpty())
        summary += QStringLiteral(" Проверьте ключ вопросов: %1.").arg(toCheck.join(u", "));
    m_summary->setText(summary);

    QStringList gradeLabels, gradeParts;
    std::vector<double> grades;
    double most = 0;
    for (int g = 2; g <= 5; ++g) {
        const int n = analysis.grades[size_t(g)];
        gradeLabels << QString::number(g);
        grades.push_back(n);
        most = std::max(most, double(n));
        gradeParts << QStringLiteral("оценка %1: %2").arg(g).arg(n);
    }
    // The scale is at least 1, so it is not zero when all four counts are.
    m_grades->showBars(gradeLabels, grades, std::max(1.0, most), QStringLiteral("попыток"));
    m_grades->setText(gradeParts.join(QStringLiteral("; ")) + u'.');

    QStringList labels, parts;
    std::vector<double> shares;
    std::vector<bool> marked;
    for (const QuestionStats& q : analysis.questions) {
        labels << QString::number(q.question);
        // Percent, to match the chart's scale of 100: a share of 0.375 gives a bar of 37.5, and
        // the text below rounds it to 38.
        shares.push_back(q.shareRight() * 100);
        marked.push_back(q.checkKey);
        // In %%3 the first sign is printed as it is and %3 is the place for the warning: question
        // 4 at 38 reads «вопрос 4: 38 %, проверьте ключ».
        parts << QStringLiteral("вопрос %1: %2 %%3")
                     .arg(q.question)
                     .arg(qRound(q.shareRight() * 100))
                     .arg(q.checkKey ? QStringLiteral(", проверьте ключ") : QString());
    }
    m_shares->showBars(labels, shares, 100, QStringLiteral("% правильных"), marked);
    // Without questions the text is empty rather than a lone full stop.
    m_shares->setText(parts.isEmpty() ? QString() : parts.join(QStringLiteral("; ")) + u'.');
}

} // namespace results
