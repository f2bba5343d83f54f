/*
 * Shows one learner at a time: choosing a name in the list filters the attempts table to that
 * learner and redraws the percent line with its wording. m_keys runs parallel to the list's
 * entries, so the chosen index leads to the key that both the table's filter and the chart use.
 * refresh() rebuilds the list and the keys together from the journal and ends in showLearner(),
 * which a change of the list's index calls as well.
 */
#include "results/window/LearnerPage.h"

#include "journal/RecordTime.h"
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

LearnerPage::LearnerPage(const journal::LiveJournal& journal, QWidget* parent)
    : QWidget(parent)
    , m_journal(journal)
    , m_learners(new QComboBox(this))
    , m_chart(new ChartPanel(QStringLiteral("Процент по попыткам"), this))
    , m_model(new AttemptsModel(journal, this))
    , m_table(new QTableView(this)) {
    m_learners->setAccessibleName(QStringLiteral("Ученик"));
    auto* label = new QLabel(QStringLiteral("&Ученик:"), this);
    label->setBuddy(m_learners);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_learners, 1);
    setUpTable(m_table, QStringLiteral("Попытки ученика"));
    m_table->setModel(m_model);
    // Turning sorting on sorts at once by the header's indicator, so the indicator is set first:
    // the table opens by start time, ascending.
    m_table->horizontalHeader()->setSortIndicator(AttemptsModel::Start, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->resizeSection(AttemptsModel::Start, 150);
    m_table->horizontalHeader()->resizeSection(AttemptsModel::Test, 200);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_table);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    connect(m_learners, &QComboBox::currentIndexChanged, this, &LearnerPage::showLearner);
    refresh();
    // A view chosen from the menu gives the keyboard to what it is for.
    setFocusProxy(m_learners);
}

void LearnerPage::refresh() {
    const auto& store = m_journal.store();
    // The choice is remembered by key, since an index may mean another learner once the list is
    // rebuilt: if a new learner lands ahead of the one chosen at index 2, the same key is found at
    // 3. A chosen learner who is gone gives way to the first entry, and an empty list gets index
    // -1.
    const int before = m_learners->currentIndex();
    const bool hadChoice = before >= 0 && size_t(before) < m_keys.size();
    const LearnerKey chosen = hadChoice ? m_keys[size_t(before)] : LearnerKey{};
    m_keys = learnersOf(store);
    {
        // Clearing and filling the list change its current index, which would run showLearner()
        // with the list half filled. The signals are held back until this block ends, and the
        // direct call after it shows the result once.
        QSignalBlocker block(m_learners);
        m_learners->clear();
        int index = 0;
        for (size_t i = 0; i < m_keys.size(); ++i) {
            m_learners->addItem(learnerLabel(store, m_keys[i]));
            if (hadChoice && m_keys[i] == chosen)
                index = int(i);
        }
        m_learners->setCurrentIndex(m_keys.empty() ? -1 : index);
    }
    showLearner();
}

void LearnerPage::showLearner() {
    const int index = m_learners->currentIndex();
    AttemptFilter filter;
    if (index < 0 || size_t(index) >= m_keys.size()) {
        // No learner: an empty table, without looking at any attempt.
        filter.none = true;
        m_model->setFilter(filter);
        m_chart->showLine({}, 100, QStringLiteral("процент"));
        m_chart->setText({});
        return;
    }
    const LearnerKey key = m_keys[size_t(index)];
    filter.learner = key;
    m_model->setFilter(filter);
    const auto& store = m_journal.store();
    std::vector<std::pair<std::int64_t, double>> points;
    QStringList parts;
    for (const PercentPoint& p : percentOverTime(store, key)) {
        points.emplace_back(p.utcSeconds, p.percent);
        const journal::Attempt& a = store.attempts()[p.attempt];
        parts << QStringLiteral("%1 «%2»: %3 %")
                     .arg(journal::localDate(a.start), store.text(a.title))
                     .arg(p.percent);
    }
    m_chart->showLine(points, 100, QStringLiteral("процент"));
    m_chart->setText(parts.isEmpty() ? QStringLiteral("Завершённых попыток нет.")
                                     : QStringLiteral("Завершённые попытки: ") +
                                           parts.join(QStringLiteral("; ")) + u'.');
}

} // namespace results
