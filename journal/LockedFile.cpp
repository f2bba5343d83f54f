/*
 * Wraps the POSIX calls for files that several programs write at once. A writer gets a locked
 * descriptor from openLocked, may look at the content with readWhole or readTail, and adds to it
 * with appendDurably, all on that one descriptor, since closing it gives up the lock. Files that
 * are replaced as a whole go through replaceDurably instead, which takes no lock and relies on the
 * rename. Errors are returned as text built from errno, which has to be picked up before another
 * system call changes it.
 */
#include "journal/LockedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace journal {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString failed(const QString& what, const QString& path, int error) {
    return what + QLatin1Char(' ') + path + QStringLiteral(": ") + systemReason(error);
}

// A write may take only part of the bytes, so the loop goes on from where it stopped; one
// interrupted by a signal before it wrote anything is tried again. On failure, part of the data
// may already be in the file.
bool writeAll(int fd, const char* data, size_t size, int& error) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The folder part of a path, for syncing a rename into it.
QString folderOf(const QString& path) {
    // "/srv/results" gives "/srv", and "/srv" gives "/". The root gives itself, which is where
    // makeFolder stops climbing.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this check, assigning an object to itself would close the very descriptor it is to
    // keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // release() leaves the other object at -1, so that only one of the two closes the
        // descriptor.
        m_fd = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// The caller owns the descriptor from here on and has to close it.
int Fd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

Fd openLocked(const QString& path, mode_t mode, QString& error) {
    Fd fd(::open(native(path).constData(),
                 O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
    if (!fd.valid()) {
        error = failed(QStringLiteral("не удалось открыть"), path, errno);
        return {};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = failed(QStringLiteral("не удалось открыть"), path, errno);
        return {};
    }
    // Checked on the open descriptor and not on the path, so that the answer holds for the very
    // file that is locked and written.
    if (!S_ISREG(info.st_mode)) {
        error = QStringLiteral("на месте файла %1 стоит не обычный файл (канал, устройство или "
                               "папка)")
                    .arg(path);
        return {};
    }
    // Regular files never block on their own; the flag only kept the open from waiting.
    ::fcntl(fd.get(), F_SETFL, O_RDWR | O_APPEND);
    // Waits until the other holder lets go. A signal can break the wait, which then starts again;
    // an early return closes the descriptor through fd.
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = failed(QStringLiteral("не удалось заблокировать"), path, errno);
            return {};
        }
    }
    return fd;
}

bool appendDurably(int fd, const QString& path, const QByteArray& bytes, QString& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = failed(QStringLiteral("не удалось прочитать"), path, errno);
        return false;
    }
    // Serves both to find the last byte and to cut back after a failure. It holds only under the
    // lock: another program's lines appended in between would be cut off too.
    const off_t before = info.st_size;
    QByteArray out;
    if (before > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, before - 1) != 1) {
            error = failed(QStringLiteral("не удалось прочитать"), path, errno);
            return false;
        }
        // A line torn by a power cut stays a line of its own, which readers skip.
        if (last != '\n')
            out += '\n';
    }
    // After a torn "abc", appending "x\n" writes "\nx\n" from one buffer, so a cut back to the old
    // size removes the added line end as well.
    out += bytes;
    int code = 0;
    bool done = writeAll(fd, out.constData(), size_t(out.size()), code);
    // Until fsync succeeds the bytes may be only in the system's cache, so its failure counts as a
    // failed append.
    if (done && ::fsync(fd) != 0) {
        code = errno;
        done = false;
    }
    if (!done) {
        // A full disk can take half a line; cutting it back leaves the file as it was.
        if (::ftruncate(fd, before) == 0)
            ::fsync(fd);
        error = failed(QStringLiteral("не удалось записать"), path, code);
    }
    return done;
}

bool readWhole(int fd, const QString& path, QByteArray& out, QString& error) {
    out.clear();
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        // pread takes its own offset and leaves the descriptor's position alone, so the reading
        // starts at the first byte whatever was done with fd before.
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = failed(QStringLiteral("не удалось прочитать"), path, errno);
            return false;
        }
        if (got == 0)
            return true;
        out.append(buffer, got);
        offset += got;
    }
}

bool readTail(int fd, const QString& path, qsizetype bytes, QByteArray& out, QString& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = failed(QStringLiteral("не удалось прочитать"), path, errno);
        return false;
    }
    // For 300 bytes of a file of 1000, start is 700; a file of 200 is read from 0. The cut goes by
    // bytes, so the first line in out may be only the end of one.
    const off_t start = info.st_size > bytes ? info.st_size - bytes : 0;
    out.resize(qsizetype(info.st_size - start));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd, out.data() + done, size_t(out.size() - done), start + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = failed(QStringLiteral("не удалось прочитать"), path, errno);
            return false;
        }
        // The file became shorter after fstat; out is then cut to what was really read.
        if (got == 0)
            break;
        done += got;
    }
    out.truncate(done);
    return true;
}

bool replaceDurably(const QString& path, const QByteArray& bytes, mode_t mode, QString& error,
                    bool durable) {
    // Two programs of the login may replace one file at once: each through a file of its own.
    const QString temporary = path + QStringLiteral(".%1.new").arg(::getpid());
    Fd fd(::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    int code = 0;
    if (!fd.valid() || !writeAll(fd.get(), bytes.constData(), size_t(bytes.size()), code) ||
        (durable && ::fsync(fd.get()) != 0)) {
        // writeAll reports through code, while a failed open or fsync leaves its reason in errno;
        // it is saved here because unlink may overwrite errno.
        if (code == 0)
            code = errno;
        ::unlink(native(temporary).constData());
        error = failed(QStringLiteral("не удалось записать"), temporary, code);
        return false;
    }
    fd = Fd();
    // The temporary file lies in the same folder, hence normally on the same file system, which
    // rename needs to swap the files in one step. A failure leaves the old content in place.
    if (::rename(native(temporary).constData(), native(path).constData()) != 0) {
        code = errno;
        ::unlink(native(temporary).constData());
        error = failed(QStringLiteral("не удалось заменить"), path, code);
        return false;
    }
    if (!durable)
        return true;
    // The rename itself reaches the disk with its folder.
    Fd folder(::open(native(folderOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return true;
}

bool makeFolder(const QString& path, mode_t mode, bool parents, QString& error) {
    struct stat info {};
    if (::stat(native(path).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        error = QStringLiteral("на месте папки %1 стоит файл").arg(path);
        return false;
    }
    if (errno != ENOENT) {
        error = failed(QStringLiteral("нет доступа к папке"), path, errno);
        return false;
    }
    // With only /a there, a call for /a/b/c climbs to /a, finds it, and makes /a/b and then /a/b/c
    // on the way back.
    if (parents) {
        const QString above = folderOf(path);
        if (above != path && !makeFolder(above, mode, true, error))
            return false;
    }
    // Another program may have made the folder since the stat above, so EEXIST counts as success.
    if (::mkdir(native(path).constData(), mode) != 0 && errno != EEXIST) {
        // ENOENT here means that the folder above is missing, as happens when parents is false.
        error = errno == ENOENT
                    ? QStringLiteral("нет папки %1, в которой создаётся папка журнала %2")
                          .arg(folderOf(path), path)
                    : failed(QStringLiteral("не удалось создать папку"), path, errno);
        return false;
    }
    return true;
}

} // namespace journal
