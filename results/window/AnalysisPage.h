#pragma once
// «Анализ теста»: one test over its finished attempts: the grades, the share right per
// question, and the table of questions with the options chosen and the key to check.

#include "journal/LiveJournal.h"
#include "results/core/QuestionsModel.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QTableView;

namespace results {

class ChartPanel;

class AnalysisPage : public QWidget {
    Q_OBJECT
public:
    AnalysisPage(const journal::LiveJournal& journal, const TestLibrary& library,
                 QWidget* parent = nullptr);
    // Reads the journal again: the list of tests and the analysis of the chosen one.
    void refresh();
    QComboBox* tests() const { return m_tests; }
    ChartPanel* grades() const { return m_grades; }
    ChartPanel* shares() const { return m_shares; }

private:
    void showTest();

    const journal::LiveJournal& m_journal;
    const TestLibrary& m_library;
    QComboBox* m_tests;
    QLabel* m_summary;
    ChartPanel* m_grades;
    ChartPanel* m_shares;
    QuestionsModel* m_model;
    QTableView* m_table;
};

} // namespace results
