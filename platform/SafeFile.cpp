#include "platform/SafeFile.h"

#include "platform/Errors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

[[noreturn]] void throwCode(int code, const QString& shownName) {
    EInOutError error(code);
    error.setFileName(shownName);
    throw error;
}

} // namespace

std::string nativePath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

InputFile::InputFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one;
    // O_NOCTTY: a terminal never becomes ours. Neither changes how a regular file reads.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        m_errno = errno;
        // Whether the open fails (a socket, a terminal that is nobody's, a device without its
        // driver, a ring of links) or not, what is not a regular file is refused as such.
        struct stat info {};
        if (m_errno == ELOOP)
            m_failure = Failure::NotRegular;
        else if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            m_failure = Failure::Folder;
        else if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            m_failure = Failure::NotRegular;
        else
            m_failure = Failure::Open;
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        m_failure = Failure::Open;
        m_errno = errno;
    } else if (S_ISDIR(info.st_mode)) {
        m_failure = Failure::Folder;
    } else if (!S_ISREG(info.st_mode)) {
        m_failure = Failure::NotRegular;
    } else {
        m_size = std::uint64_t(std::max<off_t>(info.st_size, 0));
        return;
    }
    ::close(m_fd);
    m_fd = -1;
}

InputFile::~InputFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void InputFile::throwInOutError(const QString& shownName) const {
    switch (m_failure) {
    case Failure::None:
        return;
    case Failure::Open:
        throwCode(EInOutError::codeFromErrno(m_errno), shownName);
    case Failure::Folder:
    case Failure::NotRegular:
        throwCode(5, shownName);
    }
}

void InputFile::requireRegular(const QString& shownName) const {
    switch (m_failure) {
    case Failure::None:
        return;
    case Failure::Open:
    case Failure::Folder:
        throw EFOpenError(shownName);
    case Failure::NotRegular:
        throwInOutError(shownName);
    }
}

std::size_t InputFile::read(char* into, std::size_t count, const QString& shownName) {
    std::size_t got = 0;
    while (got < count && m_fd >= 0) {
        const ssize_t n = ::read(m_fd, into + got, count - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwCode(EInOutError::codeFromErrno(errno), shownName);
        }
        got += std::size_t(n);
    }
    return got;
}

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0)) {}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

ReadBuffer::~ReadBuffer() {
    std::free(m_data);
}

void ReadBuffer::reserve(std::size_t n) {
    if (n <= m_capacity)
        return;
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (!m_data && n >= 4 * kHugePage) {
        // A big block on huge pages: a five-hundredth of the page faults of its first write.
        const std::size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
        void* block = nullptr;
        if (::posix_memalign(&block, kHugePage, rounded) != 0)
            throw std::bad_alloc();
        ::madvise(block, rounded, MADV_HUGEPAGE);
        m_data = static_cast<char*>(block);
        m_capacity = rounded;
        return;
    }
    // malloc, not new char[n](): the read writes every byte that is kept, so nothing is
    // zero-filled first (for a big file that fill cost a fifth of the load).
    void* grown = std::realloc(m_data, n);
    if (!grown)
        throw std::bad_alloc();
    m_data = static_cast<char*>(grown);
    m_capacity = n;
}

void ReadBuffer::shrinkToFit() {
    if (m_capacity == m_size)
        return;
    if (m_size == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
        return;
    }
    if (void* shrunk = std::realloc(m_data, m_size)) {
        m_data = static_cast<char*>(shrunk);
        m_capacity = m_size;
    }
}

namespace {

// The read of a whole file into any buffer with data(), and room made by makeRoom(n) (content
// kept). One byte more than the reported size is asked for, so the end is seen at once; a file
// that grows goes on in steps, never past limit + 1 bytes.
template <class Buffer, class MakeRoom>
bool readWhole(InputFile& file, Buffer& out, std::size_t limit, const QString& shownName,
               MakeRoom&& makeRoom) {
    if (file.reportedSize() > limit)
        return false;
    std::size_t room = std::size_t(file.reportedSize()) + 1;
    std::size_t used = 0;
    makeRoom(room);
    for (;;) {
        const std::size_t want = room - used;
        const std::size_t got = file.read(out.data() + used, want, shownName);
        used += got;
        if (got < want)
            break; // the end of the file
        if (used > limit)
            return false;
        room = std::min(limit + 1, std::max(room * 2, room + 65536));
        makeRoom(room);
    }
    return used <= limit ? (void(out.setSize(used)), true) : false;
}

struct QByteArrayRoom {
    QByteArray& bytes;
    char* data() { return bytes.data(); }
    void setSize(std::size_t n) { bytes.resize(qsizetype(n)); }
};

} // namespace

bool readAll(InputFile& file, ReadBuffer& out, std::size_t limit, const QString& shownName) {
    out.setSize(0);
    const bool whole = readWhole(file, out, limit, shownName, [&out](std::size_t n) {
        out.reserve(n);
        out.setSize(n);
    });
    if (!whole)
        out.setSize(0);
    return whole;
}

bool readAll(InputFile& file, QByteArray& out, std::size_t limit, const QString& shownName) {
    out.resize(0); // keeps the buffer
    QByteArrayRoom room{out};
    // QByteArray::resize leaves new bytes uninitialised.
    const bool whole = readWhole(file, room, limit, shownName,
                                 [&out](std::size_t n) { out.resize(qsizetype(n)); });
    if (!whole)
        out.resize(0);
    return whole;
}

} // namespace platform
