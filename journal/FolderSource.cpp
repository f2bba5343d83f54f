#include "journal/FolderSource.h"

#include "journal/JournalReaderBuffers.h"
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

bool isJournalName(const std::string& name) {
    return name.size() > 6 && name.compare(name.size() - 6, 6, ".jsonl") == 0 && name[0] != '.';
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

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

bool FolderSource::readNew(LineSink& sink, UnfinishedLines unfinished, QString& error) {
    const std::string path = platform::nativePath(m_folder);
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        error = QStringLiteral("Папку журнала %1 нельзя прочитать: %2")
                    .arg(QDir::toNativeSeparators(m_folder), systemError(errno));
        return false;
    }
    DIR* dir = ::fdopendir(::dup(folder.get()));
    if (!dir) {
        error = QStringLiteral("Папку журнала %1 нельзя прочитать: %2")
                    .arg(QDir::toNativeSeparators(m_folder), systemError(errno));
        return false;
    }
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
        if (journal && ::fstatat(folder.get(), name.c_str(), &info, 0) == 0 &&
            S_ISREG(info.st_mode))
            coming += std::uint64_t(info.st_size) -
                      (it == m_files.end() || it->second.inode != std::uint64_t(info.st_ino)
                           ? 0
                           : std::min<std::uint64_t>(it->second.offset, info.st_size));
    }
    sink.expectBytes(coming);

    for (const auto& [name, journal] : present) {
        auto it = m_files.find(name);
        if (!journal) {
            // Told once, on the first reading or when the file appears.
            if (it == m_files.end()) {
                m_files.emplace(name, FileState{platform::displayFileName(name), 0, 0, 0, true});
                sink.otherFile(platform::displayFileName(name));
            }
            continue;
        }
        if (it == m_files.end())
            it =
                m_files.emplace(name, FileState{platform::displayFileName(name), 0, 0, 0, 0}).first;
        if (it->second.other)
            continue;
        readFile(folder.get(), name, it->second, sink, unfinished);
    }
    if (m_watcher)
        watchFiles();
    return true;
}

void FolderSource::readFile(int folderFd, const std::string& name, FileState& state, LineSink& sink,
                            UnfinishedLines unfinished) {
    struct stat before {};
    if (::fstatat(folderFd, name.c_str(), &before, 0) != 0)
        return; // gone since the listing
    if (S_ISREG(before.st_mode) && before.st_dev == state.device && before.st_ino == state.inode &&
        std::uint64_t(before.st_size) == state.offset)
        return; // nothing new: the common case of a watched folder
    // Never blocks on a FIFO left in the folder, and reads nothing but a regular file.
    Fd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        sink.skipped(state.shown, 0,
                     QStringLiteral("файл нельзя прочитать: ") + systemError(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (state.device != 1) {
            sink.skipped(state.shown, 0, QStringLiteral("не обычный файл, пропущен"));
            state.device = 1; // said once
        }
        return;
    }
    if (std::uint64_t(info.st_dev) != state.device || std::uint64_t(info.st_ino) != state.inode ||
        std::uint64_t(info.st_size) < state.offset) {
        // Another file under the name, or the same one cut shorter: read it from its start.
        state.device = info.st_dev;
        state.inode = info.st_ino;
        state.offset = 0;
    }
    const size_t padding = parserPadding();
    std::string carry; // the start of a line that the last chunk cut
    std::uint64_t offset = state.offset;
    bool skippingLongLine = false;
    for (;;) {
        LineChunk chunk;
        chunk.origin = state.shown;
        // The store numbers the lines: it is told where a file starts, and otherwise counts on.
        chunk.firstLine = offset == 0 ? 1 : 0;
        chunk.capacity = carry.size() + kChunkBytes + padding;
        chunk.data = takeLineBuffer(chunk.capacity);
        std::memcpy(chunk.data.get(), carry.data(), carry.size());
        const ssize_t got = ::pread(fd.get(), chunk.data.get() + carry.size(), kChunkBytes,
                                    off_t(offset + carry.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            sink.skipped(state.shown, 0, QStringLiteral("ошибка чтения: ") + systemError(errno));
            break;
        }
        const size_t filled = carry.size() + size_t(got);
        const char* begin = chunk.data.get();
        const char* lastEnd = static_cast<const char*>(::memrchr(begin, '\n', filled));
        if (got == 0) {
            // The end of the file: what is left has no line end yet.
            if (filled > 0 && unfinished == UnfinishedLines::Take && !skippingLongLine) {
                chunk.size = filled;
                sink.lines(std::move(chunk));
                offset += filled;
            }
            break;
        }
        if (!lastEnd && filled < kChunkBytes) {
            // The start of a line whose end is not there yet: read on to the file's end.
            carry.assign(begin, filled);
            continue;
        }
        if (!lastEnd) {
            // No line end in a whole chunk: no record of ours is that long. Its bytes are
            // dropped up to the next line end, which counts as its end.
            if (!skippingLongLine)
                sink.skipped(state.shown, kNextLine,
                             QStringLiteral("строка длиннее любой записи, пропущена"));
            skippingLongLine = true;
            offset += filled;
            carry.clear();
            continue;
        }
        const size_t whole = size_t(lastEnd - begin) + 1;
        size_t start = 0;
        if (skippingLongLine) {
            // The rest of the long line ends at the first line end.
            const char* end = static_cast<const char*>(std::memchr(begin, '\n', filled));
            start = size_t(end - begin) + 1;
            skippingLongLine = false;
            std::memmove(chunk.data.get(), begin + start, whole - start);
        }
        chunk.size = whole - start;
        carry.assign(begin + whole, filled - whole);
        if (chunk.size > 0)
            sink.lines(std::move(chunk));
        offset += whole;
    }
    state.offset = offset;
}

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
