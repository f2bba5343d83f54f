#pragma once
// The journal folder as a source of lines: every "*.jsonl" in it (one file per machine and
// login), read from where the last reading stopped. It reads the folder and never writes there.
// A file that shrinks or is replaced is read again from its start; the records it repeats are
// dropped by the store. Changes are noticed by the file system's notifications and, for
// network folders that send none, by a look at the sizes every second.

#include "journal/FolderPieces.h"
#include "journal/LineSource.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace journal {

class FolderSource : public LineSource {
    Q_OBJECT
public:
    explicit FolderSource(const QString& folder, QObject* parent = nullptr);
    ~FolderSource() override;

    QString folder() const { return m_folder; }
    QString describe() const override;
    bool readNew(LineSink& sink, UnfinishedLines unfinished, QString& error) override;
    void watch() override;

    // The files held open at once while they are read.
    static constexpr size_t kFilesAtOnce = 256;

private:
    struct FileState {
        QString shown;
        std::uint64_t device = 0, inode = 0;
        std::uint64_t offset = 0; // just after the last line handed on
        bool other = false;       // not a journal file: never read
    };
    void planFile(int folderFd, const std::string& name, FileState& state, FolderPieces& pieces,
                  std::vector<FileState*>& planned);
    void watchFiles();

    QString m_folder;
    std::map<std::string, FileState> m_files;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_poll = nullptr;
};

} // namespace journal
