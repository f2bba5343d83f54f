#pragma once
// The readable report, in Russian, for an author at a terminal: per file the title, the number
// of questions and each problem with its line and what to do; per folder what the menu would
// miss; a last line with the totals.

#include "check/CheckFile.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace check {

// What a folder holds besides its test files, as the program would meet it.
struct FolderReport {
    QString folder;
    std::optional<QString> error; // the folder cannot be read
    std::vector<Note> notes;      // kelto.ref, default.bmp, no test files
    bool clean() const;
};

// Checks the folder that is now the working directory; shownName names it. topicCount is how
// many test files the scan listed; testDir is the name its files' pictures were looked up by.
FolderReport checkFolder(const QString& shownName, int topicCount,
                         const QString& testDir = QStringLiteral("."));

QByteArray readableReport(const FileReport& report);
QByteArray readableReport(const FolderReport& report);

// The JSON line of a folder (only when a folder is named on the command line).
QByteArray folderJsonLine(const FolderReport& report);

// Counts what the reports found, for the last line.
class Totals {
public:
    void add(const FileReport& report);
    void addFile(bool clean, int notes); // the same, from what a report found
    void add(const FolderReport& report);
    QByteArray line() const;

private:
    int m_files = 0;
    int m_failing = 0;
    int m_notes = 0;
    int m_folderNotes = 0;
};

} // namespace check
