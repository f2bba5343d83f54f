#include "platform/StringList.h"

#include "platform/Errors.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <malloc.h>

namespace platform {

namespace {

// How many lines a text has. The loop is branch-free over blocks of 64 bytes with byte
// counters, so the compiler turns it into vector code: counting a big file costs little next to
// reading it, and the marks are then allocated once, never doubled while they grow.
struct LineEnds {
    std::size_t lines = 0;
    // The one byte whose search finds every line end, when one does: LF when no CR stands
    // alone (CR LF is one end), CR when no LF does; 0 for a text with both kinds alone.
    char searched = 0;
};

LineEnds lineEnds(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t cr = 0, lf = 0, crlf = 0;
    std::size_t i = 0;
    for (; i + 65 <= n; i += 64) {
        unsigned char c64 = 0, l64 = 0, cl64 = 0;
        for (std::size_t k = 0; k < 64; ++k) {
            const unsigned char c = p[i + k];
            const unsigned char next = p[i + k + 1];
            c64 += c == '\r';
            l64 += c == '\n';
            cl64 += (c == '\r') & (next == '\n');
        }
        cr += c64;
        lf += l64;
        crlf += cl64;
    }
    for (; i < n; ++i) {
        cr += p[i] == '\r';
        lf += p[i] == '\n';
        crlf += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n';
    }
    // A last line without a line end still counts; a line end at the very end starts none.
    const bool openLastLine = n > 0 && text.back() != '\r' && text.back() != '\n';
    LineEnds ends;
    ends.lines = cr + lf - crlf + (openLastLine ? 1 : 0);
    ends.searched = cr == crlf ? '\n' : lf == crlf ? '\r' : 0;
    return ends;
}

// The first CR or LF at or after from, or n. Eight bytes at a time: a word without either byte
// is passed in one step (the test may flag a byte after a real hit, never miss one).
std::size_t findLineEnd(const char* p, std::size_t from, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = from;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t cr = word ^ (kOnes * '\r');
        const std::uint64_t lf = word ^ (kOnes * '\n');
        if ((((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHigh)
            break;
    }
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n')
            return i;
    return n;
}

// The text ends at the first NUL byte.
std::string_view untilNul(std::string_view bytes) {
    // An empty block may come with no buffer at all, which memchr must not see.
    if (bytes.empty())
        return {};
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (!nul)
        return bytes;
    return bytes.substr(0, std::size_t(static_cast<const char*>(nul) - bytes.data()));
}

// A length in 7-bit groups, low group first, the high bit set on all but the last: a short line
// costs one byte more than its text.
std::size_t putLength(char* to, std::size_t length) {
    std::size_t n = 0;
    while (length >= 0x80) {
        to[n++] = char(0x80 | (length & 0x7F));
        length >>= 7;
    }
    to[n++] = char(length);
    return n;
}

constexpr std::size_t kMaxLengthBytes = 10;

constexpr std::size_t kTrimBytes = std::size_t(1) << 20;

} // namespace

StringList::Place StringList::placeAt(std::size_t start) const {
    const char* p = m_text.data();
    if (m_layout == Layout::Loaded) [[likely]] {
        const std::size_t size = m_text.size();
        std::size_t end = size;
        if (start < size && (p[start] == '\r' || p[start] == '\n')) {
            end = start; // an empty line, the commonest line of a big file: no search
        } else if (m_searched != 0) {
            // One kind of line end: the library's search, many bytes a step.
            const void* hit = std::memchr(p + start, m_searched, size - start);
            end = hit ? std::size_t(static_cast<const char*>(hit) - p) : size;
            if (m_searched == '\n' && end < size && end > start && p[end - 1] == '\r')
                return {start, end - 1 - start, end + 1}; // the CR of a CR LF
        } else {
            end = findLineEnd(p, start, size);
        }
        std::size_t next = end + 1;
        if (end == size)
            next = size;
        else if (p[end] == '\r' && next < size && p[next] == '\n')
            ++next;
        return {start, end - start, next};
    }
    {
        std::size_t length = 0;
        std::size_t at = start;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(p[at++]);
            length |= std::size_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        return {at, length, at + length};
    }
}

StringList::Place StringList::place(int i) const {
    if (i == m_lastLine)
        return m_last;
    if (i == m_lastLine + 1 && m_lastLine >= 0) { // reading in order
        m_last = placeAt(m_last.next);
        m_lastLine = i;
        return m_last;
    }
    // From the line found last when that is nearer than the mark before i.
    int line = i / kMarkEvery * kMarkEvery;
    std::size_t start = m_marks[std::size_t(i / kMarkEvery)];
    if (m_lastLine >= line && m_lastLine < i) {
        line = m_lastLine + 1;
        start = m_last.next;
    }
    Place found = placeAt(start);
    for (; line < i; ++line)
        found = placeAt(found.next);
    m_lastLine = i;
    m_last = found;
    return found;
}

void StringList::adoptLoaded(ReadBuffer&& text, TextSource&& source) {
    const std::string_view bytes(text.data(), text.size());
    const LineEnds ends = lineEnds(bytes);
    const std::size_t lines = ends.lines;
    std::vector<std::size_t> marks;
    marks.reserve((lines + kMarkEvery - 1) / kMarkEvery);
    // Walk the lines as get() will, so that both agree on where each starts.
    m_text = std::move(text);
    m_layout = Layout::Loaded;
    m_searched = ends.searched;
    std::size_t start = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        if (line % kMarkEvery == 0)
            marks.push_back(start);
        start = placeAt(start).next;
    }
    m_marks = std::move(marks);
    m_count = int(lines);
    m_lastLine = -1;
    m_source = std::move(source);
}

void StringList::loadFromFile(const QString& path, const QString& displayName) {
    loadFromNativeFile(nativePath(path), displayName.isEmpty() ? path : displayName);
}

void StringList::loadFromNativeFile(const std::string& path, const QString& displayName) {
    const QString shownName =
        displayName.isEmpty() ? QFile::decodeName(QByteArray::fromStdString(path)) : displayName;
    InputFile file(path);
    file.requireRegular(shownName);
    const auto tooLarge = [&shownName] {
        EFileTooLarge error;
        error.setFileName(shownName);
        return error;
    };
    if (file.reportedSize() > kMaxTestFileBytes)
        throw tooLarge();

    // The file's bytes become the list's block as they are.
    ReadBuffer bytes;
    try {
        if (!readAll(file, bytes, kMaxTestFileBytes, shownName))
            throw tooLarge(); // it grew past the bound while it was read
    } catch (const EInOutError&) {
        throw EFOpenError(shownName);
    }
    bytes.truncate(untilNul({bytes.data(), bytes.size()}).size());
    // A UTF-8 text becomes Windows-1251 in place, before anything sees its lines.
    std::size_t size = bytes.size();
    TextSource source = toCp1251IfUtf8(bytes.data(), size);
    bytes.truncate(size);
    // A list loaded once keeps its block for long; do not hold the spare room of the read.
    if (bytes.capacity() > bytes.size() + bytes.size() / 8)
        bytes.shrinkToFit();
    // Up to here a failure left the list as it was; from here nothing fails but memory.
    clear();
    adoptLoaded(std::move(bytes), std::move(source));
}

void StringList::loadFromBytes(std::string_view bytes) {
    const std::string_view text = untilNul(bytes);
    ReadBuffer block;
    block.reserve(text.size());
    if (!text.empty())
        std::memcpy(block.data(), text.data(), text.size());
    block.setSize(text.size());
    clear();
    adoptLoaded(std::move(block), {});
}

int StringList::lineOfOffset(std::size_t offset) const {
    // The last line that begins at or before offset: first its mark, then line by line.
    const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), offset);
    if (after == m_marks.begin())
        return count();
    int line = int(after - m_marks.begin() - 1) * kMarkEvery;
    Place found = placeAt(m_marks[std::size_t(line / kMarkEvery)]);
    while (line + 1 < m_count) {
        const Place next = placeAt(found.next);
        if (next.begin > offset)
            break;
        found = next;
        ++line;
    }
    return offset <= found.begin + found.length ? line : count();
}

std::string_view StringList::get(int i) const {
    if (i < 0 || i >= count())
        throw EListError(i);
    const Place found = place(i);
    return {m_text.data() + found.begin, found.length};
}

std::vector<std::string_view> StringList::lines() const {
    std::vector<std::string_view> all;
    all.reserve(std::size_t(m_count));
    forEachLine([&all](std::string_view line) { all.push_back(line); });
    return all;
}

std::vector<std::string> StringList::copiedLines() const {
    std::vector<std::string> all;
    all.reserve(std::size_t(m_count));
    forEachLine([&all](std::string_view line) { all.emplace_back(line); });
    return all;
}

void StringList::toCounted() {
    StringList counted;
    forEachLine([&counted](std::string_view line) { counted.append(line); });
    counted.m_source = std::move(m_source);
    *this = std::move(counted);
}

void StringList::append(std::string_view line) {
    if (m_layout == Layout::Loaded && m_count > 0)
        toCounted();
    m_layout = Layout::Counted;
    const std::size_t at = m_text.size();
    const std::size_t most = at + kMaxLengthBytes + line.size();
    if (most > m_text.capacity())
        m_text.reserve(std::max(most, m_text.capacity() * 2 + 64));
    std::size_t end = at + putLength(m_text.data() + at, line.size());
    if (!line.empty())
        std::memcpy(m_text.data() + end, line.data(), line.size());
    end += line.size();
    m_text.setSize(end);
    if (m_count % kMarkEvery == 0)
        m_marks.push_back(at);
    ++m_count;
}

void StringList::clear() {
    // A big list's memory goes back to the system at once: blocks of some megabytes come from
    // the heap, which keeps what is freed unless asked to give it back.
    const bool big = m_text.capacity() + m_marks.capacity() * sizeof(std::size_t) >= kTrimBytes;
    m_text = ReadBuffer();
    m_layout = Layout::Counted;
    m_count = 0;
    m_searched = 0;
    m_marks = std::vector<std::size_t>(); // "= {}" would keep the room
    m_lastLine = -1;
    m_last = {};
    m_source = {};
    if (big)
        ::malloc_trim(0);
}

} // namespace platform
