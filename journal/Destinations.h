#pragma once
// The destinations that the settings name: the one place that turns settings into where the
// records go. Empty when the journal is off (no setting, or an empty one), and then the program
// writes nothing anywhere.

#include "journal/Destination.h"
#include "platform/Settings.h"

#include <memory>
#include <vector>

namespace journal {

// The settings' keys.
inline const QString kFolderKey = QStringLiteral("journal/folder");
inline const QString kAskNameKey = QStringLiteral("journal/askName");
inline const QString kServerKey = QStringLiteral("journal/server");

// The journal folder that [journal] folder names: empty for none, "local" for
// $XDG_DATA_HOME/kelto/journal, otherwise the path (relative to the place that set it).
QString journalFolder(const platform::Settings& settings);
// The local journal's folder: $XDG_DATA_HOME/kelto/journal, ~/.local/share/kelto/journal.
QString localJournalFolder();

std::vector<std::unique_ptr<Destination>> makeDestinations(const platform::Settings& settings);

} // namespace journal
