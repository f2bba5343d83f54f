#pragma once
// What kelto --journal-status prints: for each destination that the settings name, and for
// every other spool that still holds records, where the records go, how many wait and the last
// error. It reads the spool only: a stalled journal folder cannot hold it up.

#include "journal/Destination.h"

#include <QString>

#include <memory>
#include <vector>

namespace journal {

struct StatusReport {
    QString text;    // the lines to print, each ending in a line end
    int waiting = 0; // records waiting, every spool together
};

StatusReport journalStatus(const QString& spoolFolder,
                           const std::vector<std::unique_ptr<Destination>>& destinations);

} // namespace journal
