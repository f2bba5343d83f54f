/*
 * Reads what has been added to a folder's journal files since the last reading and hands it to a
 * sink. readNew() lists the folder, tells the sink how many bytes to expect, then has planFile()
 * put each file with news into a FolderPieces that the sink reads in batches. What lasts between
 * readings is m_files: a device, an inode and an offset by file name, the offset moving on only
 * after the sink has had the pieces. watch() adds notifications and a timer, which just emit
 * changed; neither reads anything itself.
 */
#include "journal/FolderSource.h"

#include "journal/FolderPieces.h"
#include "journal/RecordLine.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace journal {
namespace {

// At least one character must stand before the ending, and a leading dot rules a name out:
// "a.jsonl" passes, ".jsonl" and ".a.jsonl" do not. The length test comes first because size() - 6
// would wrap on a shorter name.
bool isJournalName(const std::string& name) {
    return name.size() > 6 && name.compare(name.size() - 6, 6, ".jsonl") == 0 && name[0] != '.';
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Owns one descriptor and closes it on every way out of the scope. Copying is deleted because two
// owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

FolderSource::FolderSource(const QString& folder, QObject* parent)
    : LineSource(parent)
    , m_folder(folder) {}

FolderSource::~FolderSource() = default;

QString FolderSource::describe() const {
    return QStringLiteral("папка ") + QDir::toNativeSeparators(m_folder);
}

// Returns false with error set only when the folder itself cannot be opened or listed. Trouble
// with a single file becomes a note among the pieces, and the other files are still read.
bool FolderSource::readNew(LineSink& sink, UnfinishedLines unfinished, QString& error) {
    const std::string path = platform::nativePath(m_folder);
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        error = QStringLiteral("Папку журнала %1 нельзя прочитать: %2")
                    .arg(QDir::toNativeSeparators(m_folder), systemError(errno));
        return false;
    }
    // closedir() also closes the descriptor the stream was made from, so the stream gets a
    // duplicate; the folder's own is still needed for fstatat() and openat() below.
    DIR* dir = ::fdopendir(::dup(folder.get()));
    if (!dir) {
        error = QStringLiteral("Папку журнала %1 нельзя прочитать: %2")
                    .arg(QDir::toNativeSeparators(m_folder), systemError(errno));
        return false;
    }
    // The map puts the names in order, so files are planned by name and not in the order the
    // system lists them.
    std::map<std::string, bool> present;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        present[name] = isJournalName(name);
    }
    ::closedir(dir);

    std::uint64_t coming = 0;
    for (const auto& [name, journal] : present) {
        struct stat info {};
        const auto it = m_files.find(name);
        // Counts only the bytes past the known offset: a file of 1000 bytes read up to 940 adds
        // 60, a new one all 1000. Capping the offset at the size keeps the unsigned subtraction
        // from wrapping when a file has shrunk.
        if (journal && ::fstatat(folder.get(), name.c_str(), &info, 0) == 0 &&
            S_ISREG(info.st_mode))
            coming += std::uint64_t(info.st_size) -
                      (it == m_files.end() || it->second.inode != std::uint64_t(info.st_ino)
                           ? 0
                           : std::min<std::uint64_t>(it->second.offset, info.st_size));
    }
    sink.expectBytes(coming);

    // The files are read in pieces, by the sink's threads; a few hundred files at a time, so
    // that a folder of thousands never holds more files open than the system allows.
    auto pieces = std::make_unique<FolderPieces>(unfinished);
    // By the pieces' numbers of their files: where each file's next offset goes, none for a
    // file that is only spoken of.
    std::vector<FileState*> planned;
    // The offsets are asked for only after sink.pieces() returns, since they depend on what was
    // handed on. The FileState pointers stay good meanwhile because inserting into a std::map
    // moves no entries.
    auto readPlanned = [&] {
        sink.pieces(*pieces);
        for (size_t file = 0; file < planned.size(); ++file)
            if (planned[file])
                planned[file]->offset = pieces->nextOffset(file);
        // Replacing the old set destroys it, which closes its files before the next batch opens
        // more.
        pieces = std::make_unique<FolderPieces>(unfinished);
        planned.clear();
    };
    for (const auto& [name, journal] : present) {
        auto it = m_files.find(name);
        if (!journal) {
            // Told once, on the first reading or when the file appears.
            if (it == m_files.end()) {
                const QString shown = platform::displayFileName(name);
                // The entry is what keeps the note from being repeated at the next reading.
                m_files.emplace(name, FileState{shown, 0, 0, 0, true});
                pieces->note(shown, true, {});
                planned.push_back(nullptr);
            }
            continue;
        }
        if (it == m_files.end())
            it =
                m_files.emplace(name, FileState{platform::displayFileName(name), 0, 0, 0, 0}).first;
        if (it->second.other)
            continue;
        planFile(folder.get(), name, it->second, *pieces, planned);
        if (planned.size() >= kFilesAtOnce)
            readPlanned();
    }
    readPlanned();
    // Files first met in this reading have to be added to the watcher too.
    if (m_watcher)
        watchFiles();
    return true;
}

// Adds at most one file or note to the pieces. Each of them must be matched by one push to
// planned, in the same order, or offsets would be stored for the wrong files.
void FolderSource::planFile(int folderFd, const std::string& name, FileState& state,
                            FolderPieces& pieces, std::vector<FileState*>& planned) {
    struct stat before {};
    if (::fstatat(folderFd, name.c_str(), &before, 0) != 0)
        return; // gone since the listing
    if (S_ISREG(before.st_mode) && before.st_dev == state.device && before.st_ino == state.inode &&
        std::uint64_t(before.st_size) == state.offset)
        return; // nothing new: the common case of a watched folder
    // Never blocks on a FIFO left in the folder, and reads nothing but a regular file.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        pieces.note(state.shown, false,
                    QStringLiteral("файл нельзя прочитать: ") + systemError(errno));
        planned.push_back(nullptr);
        return;
    }
    struct stat info {};
    // Checked again on the open descriptor, because the name may have come to mean something else
    // since the first look.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Device 1 serves here as the mark that the note has been given.
        if (state.device != 1) {
            pieces.note(state.shown, false, QStringLiteral("не обычный файл, пропущен"));
            planned.push_back(nullptr);
            state.device = 1; // said once
        }
        return;
    }
    // A new entry has device and inode 0, so it normally comes through here as well. With an
    // offset of 940, a size of 300 means the file was cut.
    if (std::uint64_t(info.st_dev) != state.device || std::uint64_t(info.st_ino) != state.inode ||
        std::uint64_t(info.st_size) < state.offset) {
        // Another file under the name, or the same one cut shorter: read it from its start.
        state.device = info.st_dev;
        state.inode = info.st_ino;
        state.offset = 0;
    }
    pieces.addFile(fd, state.shown, state.offset, std::uint64_t(info.st_size));
    planned.push_back(&state);
}

// A second call does nothing. The watcher and the timer are children of this object and go with
// it.
void FolderSource::watch() {
    if (m_watcher)
        return;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &LineSource::changed);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &LineSource::changed);
    m_watcher->addPath(m_folder);
    watchFiles();
    m_poll = new QTimer(this);
    m_poll->setInterval(1000);
    connect(m_poll, &QTimer::timeout, this, &LineSource::changed);
    m_poll->start();
}

// Adds only paths not yet watched. QFileSystemWatcher drops a file that is removed or renamed, so
// one that was replaced is taken up again here.
void FolderSource::watchFiles() {
    const QStringList watched = m_watcher->files();
    QStringList wanted;
    for (const auto& [name, state] : m_files)
        if (!state.other) {
            const QString path = m_folder + u'/' + QFile::decodeName(name.c_str());
            if (!watched.contains(path))
                wanted << path;
        }
    if (!wanted.isEmpty())
        m_watcher->addPaths(wanted);
}

} // namespace journal
