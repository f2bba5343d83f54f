#pragma once
// The command line of kelto-results and the folder it opens: the one named, else the one opened
// last, else the journal folder of the settings, else the local journal.

#include <QString>
#include <QStringList>

namespace results {

struct ResultsRequest {
    enum class Action { Window, Csv, Items, Pdf, Print, Error, InitServer };
    Action action = Action::Window;
    QString folder;      // as given (a folder or a server's URI); empty: choose (journalFolder)
    QString output;      // --output FILE, or the PDF's file; empty: stdout
    QString testsFolder; // --tests FOLDER
    QString text;        // what Print prints, or the Error's message
};

ResultsRequest parseCommandLine(const QStringList& arguments);
QString usageText();

// $XDG_DATA_HOME/kelto/journal, where a machine keeps its own journal.
QString localJournalFolder();

// The folder to open: named, else the last opened (lastOpened), else the setting
// journal/folder ("local" for the local journal), else the local journal.
QString chooseJournalFolder(const QString& named, const QString& lastOpened,
                            const QString& settingFolder);
// The setting journal/folder, made a path ("local" becomes the local journal).
QString settingJournalFolder();
// The setting results/tests, made a path.
QString settingTestsFolder();

// The folder opened last, kept in the user's kelto-results.conf (never in the journal folder).
QString lastOpenedFolder();
void rememberOpenedFolder(const QString& folder);

} // namespace results
