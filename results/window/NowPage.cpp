/*
 * Builds the page of current attempts: a note on what the table covers, above a table fed by
 * NowModel. The page keeps no clock of its own; the window passes the time to the model through
 * model() once a second.
 */
#include "results/window/NowPage.h"

#include "results/window/Tables.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace results {

NowPage::NowPage(const journal::LiveJournal& journal, QWidget* parent)
    : QWidget(parent)
    , m_model(new NowModel(journal, this))
    , m_table(new QTableView(this)) {
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("Попытки, начатые за последние 2 часа, по компьютерам. «прервано» — "
                       "от попытки нет записей 30 минут."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    setUpTable(m_table, QStringLiteral("Сейчас"));
    m_table->setModel(m_model);
    // The columns take their widths from their contents, so they can't be dragged by hand.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);
    // A view chosen from the menu gives the keyboard to what it is for.
    setFocusProxy(m_table);
}

} // namespace results
