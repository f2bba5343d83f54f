/*
 * Configures a caller's table view in place as a read-only list with one fixed row height, taken
 * from the font in force at the time of the call.
 */
#include "results/window/Tables.h"

#include <QHeaderView>
#include <QTableView>

namespace results {

void setUpTable(QTableView* table, const QString& accessibleName) {
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    // The hidden header still governs the row heights set through it below.
    table->verticalHeader()->setVisible(false);
    // Rows of one height: the view then never measures a hundred thousand of them.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With a font 16 pixels high, each row is 22.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->setAccessibleName(accessibleName);
    table->setObjectName(accessibleName);
}

} // namespace results
