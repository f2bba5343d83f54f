/*
 * Builds the delivery list from the settings, the folder first and then the server, leaving out
 * whichever is empty.
 */
#include "journal/Destinations.h"

#include "journal/FolderDestination.h"
#include "journal/Identity.h"
#include "journal/ServerDestination.h"

#include <QDir>

namespace journal {

QString localJournalFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value counts as unset, as the XDG rules ask, so the journal never depends on the
    // working directory.
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/kelto/journal");
}

QString journalFolder(const platform::Settings& settings) {
    // Only the bare word matches; "./local" goes on to be read as a path.
    if (settings.text(kFolderKey).trimmed() == u"local")
        return localJournalFolder();
    return settings.path(kFolderKey);
}

std::vector<std::unique_ptr<Destination>> makeDestinations(const platform::Settings& settings) {
    std::vector<std::unique_ptr<Destination>> destinations;
    // Compared by resulting path, so the local folder written out in full also gets its missing
    // parents made.
    if (const QString folder = journalFolder(settings); !folder.isEmpty())
        destinations.push_back(std::make_unique<FolderDestination>(folder, hostName(), loginName(),
                                                                   folder == localJournalFolder()));
    // A server beside the folder, or alone: each receives every record.
    if (const QString server = settings.text(kServerKey).trimmed(); !server.isEmpty())
        destinations.push_back(serverDestination(server));
    return destinations;
}

} // namespace journal
