#pragma once
// «Ученик»: one learner's attempts over time, with the line of their percent.

#include "results/core/AttemptsModel.h"

#include <QWidget>

class QComboBox;
class QTableView;

namespace results {

class ChartPanel;

class LearnerPage : public QWidget {
    Q_OBJECT
public:
    explicit LearnerPage(const journal::LiveJournal& journal, QWidget* parent = nullptr);
    void refresh();
    QComboBox* learners() const { return m_learners; }
    ChartPanel* chart() const { return m_chart; }

private:
    void showLearner();

    const journal::LiveJournal& m_journal;
    QComboBox* m_learners;
    ChartPanel* m_chart;
    AttemptsModel* m_model;
    QTableView* m_table;
    std::vector<LearnerKey> m_keys;
};

} // namespace results
