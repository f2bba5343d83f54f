#pragma once
// The class summary for the school's records, as a PDF on A4 through Qt's own writer: for each
// test the grades and the share right per question as bar charts, the questions to look at,
// and the table of attempts. Drawn with a painter of its own, on Qt Gui without widgets, so the
// command line writes it without a display.

#include "journal/JournalStore.h"
#include "results/core/TestLibrary.h"

#include <QString>

#include <vector>

namespace results {

struct PdfSummary {
    QString source; // where the journal was read ("папка /srv/results")
    QString note;   // what was skipped, when anything was
};

// Writes the attempts (numbers into store.attempts()) and their tests' analysis to file. false,
// with error, when the file cannot be written.
bool writePdfReport(const journal::JournalStore& store, const std::vector<std::uint32_t>& rows,
                    const PdfSummary& summary, const QString& file, QString& error);

} // namespace results
