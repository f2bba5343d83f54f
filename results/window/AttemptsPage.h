#pragma once
// «Попытки»: every attempt, sortable by any column, filtered by dates, class, test and a part
// of the name; the chosen attempt question by question below the table.

#include "results/core/AttemptsModel.h"
#include "results/core/DetailModel.h"
#include "results/core/TestLibrary.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;

namespace results {

class AttemptsPage : public QWidget {
    Q_OBJECT
public:
    AttemptsPage(const journal::LiveJournal& journal, const TestLibrary& library,
                 QWidget* parent = nullptr);

    AttemptsModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    // Fills the class and test lists from the journal again, keeping what is chosen.
    void refreshChoices();

private:
    void applyFilter();
    void showDetail();

    const journal::LiveJournal& m_journal;
    const TestLibrary& m_library;
    AttemptsModel* m_model;
    DetailModel* m_detail;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_group;
    QComboBox* m_test;
    QLineEdit* m_name;
    QTableView* m_table;
    QLabel* m_detailTitle;
    QTableView* m_detailTable;
};

} // namespace results
