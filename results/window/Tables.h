#pragma once
// The look of every table of the program: whole rows selected, the keyboard's way through them
// (arrows, Home/End, Page Up/Down, Tab out of the table rather than from cell to cell), an
// accessible name for the screen reader.

#include <QString>

class QTableView;

namespace results {

void setUpTable(QTableView* table, const QString& accessibleName);

} // namespace results
