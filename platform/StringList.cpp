#include "platform/StringList.h"

#include "platform/Errors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Finds the line ends of a text with two cached memchr searches, one for CR and one for LF, so
// each byte is looked at by a fast scan at most twice whatever the line-end style.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text)
        : m_text(text)
        , m_nextCr(find('\r', 0))
        , m_nextLf(find('\n', 0)) {}

    // Calls onLine(begin, length) for every line, in order.
    template <class F> void forEach(F&& onLine) {
        size_t pos = 0;
        const size_t size = m_text.size();
        while (pos < size) {
            if (m_nextCr < pos)
                m_nextCr = find('\r', pos);
            if (m_nextLf < pos)
                m_nextLf = find('\n', pos);
            const size_t end = std::min(m_nextCr, m_nextLf);
            if (end == size) {
                // A last line without a line end still counts.
                onLine(pos, size - pos);
                return;
            }
            onLine(pos, end - pos);
            // CR LF is one line end; LF CR is two.
            pos = end + 1;
            if (m_text[end] == '\r' && pos < size && m_text[pos] == '\n')
                ++pos;
        }
    }

private:
    size_t find(char c, size_t from) const {
        const void* hit = std::memchr(m_text.data() + from, c, m_text.size() - from);
        return hit ? size_t(static_cast<const char*>(hit) - m_text.data()) : m_text.size();
    }

    std::string_view m_text;
    size_t m_nextCr;
    size_t m_nextLf;
};

// The text ends at the first NUL byte.
std::string_view untilNul(std::string_view bytes) {
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (!nul)
        return bytes;
    return bytes.substr(0, size_t(static_cast<const char*>(nul) - bytes.data()));
}

std::vector<std::string> splitLines(std::string_view bytes) {
    const std::string_view text = untilNul(bytes);
    // Counting first lets the vector be allocated once: a big file then costs its lines and
    // one array, never a doubled array while it grows.
    size_t count = 0;
    LineSplitter(text).forEach([&](size_t, size_t) { ++count; });
    std::vector<std::string> lines;
    lines.reserve(count);
    LineSplitter(text).forEach(
        [&](size_t begin, size_t length) { lines.emplace_back(text.data() + begin, length); });
    return lines;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A read-only mapping of a whole file that gives back the pages already split, so that a big
// file never weighs on memory twice (its bytes and its lines).
class FileMapping {
public:
    FileMapping(int fd, size_t size)
        : m_size(size) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            m_data = static_cast<const char*>(p);
            ::madvise(p, size, MADV_SEQUENTIAL);
        }
    }
    ~FileMapping() {
        if (m_data)
            ::munmap(const_cast<char*>(m_data), m_size);
    }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool ok() const { return m_data != nullptr; }
    std::string_view bytes() const { return {m_data, m_size}; }
    // Drops the pages wholly before offset from this process's memory (the file is unchanged).
    void release(size_t offset) {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t end = offset / page * page;
        if (end > m_released) {
            ::madvise(const_cast<char*>(m_data) + m_released, end - m_released, MADV_DONTNEED);
            m_released = end;
        }
    }

private:
    const char* m_data = nullptr;
    size_t m_size;
    size_t m_released = 0;
};

std::vector<std::string> splitMapped(FileMapping& map) {
    constexpr size_t kReleaseStep = size_t(8) << 20;
    const std::string_view text = untilNul(map.bytes());
    size_t count = 0;
    size_t nextRelease = kReleaseStep;
    LineSplitter(text).forEach([&](size_t begin, size_t) {
        ++count;
        if (begin >= nextRelease) {
            map.release(begin);
            nextRelease = begin + kReleaseStep;
        }
    });
    std::vector<std::string> lines;
    lines.reserve(count);
    nextRelease = kReleaseStep;
    LineSplitter(text).forEach([&](size_t begin, size_t length) {
        lines.emplace_back(text.data() + begin, length);
        if (begin >= nextRelease) {
            map.release(begin);
            nextRelease = begin + kReleaseStep;
        }
    });
    return lines;
}

bool readAll(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buffer, size_t(n));
    }
}

} // namespace

void StringList::loadFromFile(const QString& path, const QString& displayName) {
    const QString shownName = displayName.isEmpty() ? path : displayName;
    const QByteArray nativePath = QFile::encodeName(path);
    FileDescriptor fd(::open(nativePath.constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode))
        throw EFOpenError(shownName);

    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        FileMapping map(fd.get(), size_t(info.st_size));
        if (map.ok()) {
            m_lines = splitMapped(map);
            return;
        }
    }
    // Empty files, pipes and devices: read them the ordinary way.
    std::string bytes;
    if (!readAll(fd.get(), bytes))
        throw EFOpenError(shownName);
    m_lines = splitLines(bytes);
}

void StringList::loadFromBytes(std::string_view bytes) {
    m_lines = splitLines(bytes);
}

const std::string& StringList::get(int i) const {
    if (i < 0 || i >= count())
        throw EListError(i);
    return m_lines[size_t(i)];
}

void StringList::append(std::string line) {
    m_lines.push_back(std::move(line));
}

void StringList::clear() {
    m_lines.clear();
}

} // namespace platform
