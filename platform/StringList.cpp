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

// How many line ends of each kind a text has. The loop is branch-free over blocks of 64 bytes
// with byte counters, so the compiler turns it into vector code: counting a big file costs
// little next to reading it.
struct LineEnds {
    size_t cr = 0;
    size_t lf = 0;
    size_t crlf = 0;

    size_t total() const { return cr + lf - crlf; } // CR LF is one line end
};

LineEnds countLineEnds(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    LineEnds ends;
    size_t i = 0;
    for (; i + 65 <= n; i += 64) {
        unsigned char cr = 0, lf = 0, crlf = 0;
        for (size_t k = 0; k < 64; ++k) {
            const unsigned char c = p[i + k];
            const unsigned char next = p[i + k + 1];
            cr += c == '\r';
            lf += c == '\n';
            crlf += (c == '\r') & (next == '\n');
        }
        ends.cr += cr;
        ends.lf += lf;
        ends.crlf += crlf;
    }
    for (; i < n; ++i) {
        ends.cr += p[i] == '\r';
        ends.lf += p[i] == '\n';
        ends.crlf += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n';
    }
    return ends;
}

size_t lineCount(std::string_view text, const LineEnds& ends) {
    // A last line without a line end still counts; a line end at the very end starts none.
    const bool openLastLine = !text.empty() && text.back() != '\r' && text.back() != '\n';
    return ends.total() + (openLastLine ? 1 : 0);
}

size_t find(std::string_view text, char c, size_t from) {
    if (from >= text.size())
        return text.size();
    const void* hit = std::memchr(text.data() + from, c, text.size() - from);
    return hit ? size_t(static_cast<const char*>(hit) - text.data()) : text.size();
}

// Calls onLine(begin, length) for every line of text, in order. A line ends at CR LF, a lone
// CR or a lone LF; LF CR is two line ends. When the text has only one kind of lone line end
// (the usual case) one memchr per line finds it; mixed texts keep one cached search per byte.
template <class F> void forEachLine(std::string_view text, const LineEnds& ends, F&& onLine) {
    const size_t size = text.size();
    const bool noLoneLf = ends.lf == ends.crlf;
    const bool noLoneCr = ends.cr == ends.crlf;
    size_t nextCr = noLoneLf || !noLoneCr ? find(text, '\r', 0) : size;
    size_t nextLf = noLoneLf ? size : find(text, '\n', 0);
    size_t pos = 0;
    while (pos < size) {
        if (nextCr < pos)
            nextCr = find(text, '\r', pos);
        if (nextLf < pos)
            nextLf = find(text, '\n', pos);
        size_t end = std::min(nextCr, nextLf);
        if (end == size) {
            onLine(pos, size - pos);
            return;
        }
        size_t next = end + 1;
        if (text[end] == '\r') {
            if (next < size && text[next] == '\n')
                ++next;
        } else if (noLoneCr && end > pos && text[end - 1] == '\r') {
            // Only LF is searched: the CR before it belongs to the line end.
            --end;
        }
        onLine(pos, end - pos);
        pos = next;
    }
}

// The text ends at the first NUL byte.
std::string_view untilNul(std::string_view bytes) {
    // An empty block may come with no buffer at all, which memchr must not see.
    if (bytes.empty())
        return {};
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (!nul)
        return bytes;
    return bytes.substr(0, size_t(static_cast<const char*>(nul) - bytes.data()));
}

// Counting first lets the vector be allocated once: a big file then costs its lines and one
// array, never a doubled array while it grows. afterLine(begin) runs after each line is stored.
template <class F> std::vector<std::string> splitLines(std::string_view bytes, F&& afterLine) {
    const std::string_view text = untilNul(bytes);
    const LineEnds ends = countLineEnds(text);
    std::vector<std::string> lines;
    lines.reserve(lineCount(text, ends));
    forEachLine(text, ends, [&](size_t begin, size_t length) {
        lines.emplace_back(text.data() + begin, length);
        afterLine(begin);
    });
    return lines;
}

std::vector<std::string> splitLines(std::string_view bytes) {
    return splitLines(bytes, [](size_t) {});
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
        // The whole file is read anyway: populating the mapping at once saves a fault per page.
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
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
    size_t nextRelease = kReleaseStep;
    return splitLines(map.bytes(), [&](size_t begin) {
        if (begin >= nextRelease) {
            map.release(begin);
            nextRelease = begin + kReleaseStep;
        }
    });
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
