#pragma once
// «Сейчас»: the lesson as it goes, one row per computer; the rows follow the journal live.

#include "results/core/NowModel.h"

#include <QWidget>

class QTableView;

namespace results {

class NowPage : public QWidget {
    Q_OBJECT
public:
    NowPage(const journal::LiveJournal& journal, QWidget* parent = nullptr);
    NowModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }

private:
    NowModel* m_model;
    QTableView* m_table;
};

} // namespace results
