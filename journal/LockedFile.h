#pragma once
// The file operations that the spool and the journal folder share: a file opened for appending
// under an exclusive lock, whose appends go down to the disk (fsync) before they count, and
// whose torn last line (a power cut in the middle of an append) is closed before the next one.
// Every failure is an error text with the path and the system's reason; nothing throws.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace journal {

// The system's reason for an errno value, as strerror gives it.
QString systemReason(int error);

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd) {}
    Fd(Fd&& other) noexcept
        : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// Opens path for reading and appending, created with mode when missing, and takes an exclusive
// lock on it (flock: two programs of one login serialise their appends). A path that is not a
// regular file (a pipe, a device, a folder) is refused at once: opening a pipe without a reader
// would wait for one forever. An invalid Fd on failure, with error set.
Fd openLocked(const QString& path, mode_t mode, QString& error);

// Appends bytes (whole lines) to a file opened by openLocked and makes them durable. A last line
// without its line end is closed first, so the new lines start on a fresh line. On failure the
// file is cut back to its size before (as far as the file system lets it) and error says why.
bool appendDurably(int fd, const QString& path, const QByteArray& bytes, QString& error);

// The whole content of an open file from its start.
bool readWhole(int fd, const QString& path, QByteArray& out, QString& error);

// The last bytes of an open file (all of it when it is shorter): a network folder's file is
// never read whole for an append.
bool readTail(int fd, const QString& path, qsizetype bytes, QByteArray& out, QString& error);

// Writes bytes to path through a temporary file beside it that is renamed over it, so that a
// reader sees the old content or the new one, never a part. With durable, the file and the
// rename are synced first (for records; a status text need not wait for the disk).
bool replaceDurably(const QString& path, const QByteArray& bytes, mode_t mode, QString& error,
                    bool durable = true);

// Makes the folder when missing, with mode; with parents, the missing folders above it too
// (each with mode). A path that exists and is no folder is an error.
bool makeFolder(const QString& path, mode_t mode, bool parents, QString& error);

} // namespace journal
