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

StringList::Place StringList::Block::placeAt(std::size_t start) const {
    const char* p = text.data();
    if (layout == Layout::Loaded) [[likely]] {
        const std::size_t size = text.size();
        std::size_t end = size;
        if (start < size && (p[start] == '\r' || p[start] == '\n')) {
            end = start; // an empty line, the commonest line of a big file: no search
        } else if (searched != 0) {
            // One kind of line end: the library's search, many bytes a step.
            const void* hit = std::memchr(p + start, searched, size - start);
            end = hit ? std::size_t(static_cast<const char*>(hit) - p) : size;
            if (searched == '\n' && end < size && end > start && p[end - 1] == '\r')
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

StringList::Place StringList::place(int line) const {
    if (line == m_lastLine)
        return m_last;
    const Block& block = *m_block;
    if (line == m_lastLine + 1 && m_lastLine >= 0) { // reading in order
        m_last = block.placeAt(m_last.next);
        m_lastLine = line;
        return m_last;
    }
    // From the line found last, or a borrowed list's first line, when that is nearer than the
    // mark before the line.
    int at = line / kMarkEvery * kMarkEvery;
    std::size_t start = block.marks[std::size_t(line / kMarkEvery)];
    if (m_layout == Layout::Borrowed && line == m_first)
        return m_firstPlace;
    if (m_layout == Layout::Borrowed && m_first >= at && m_first < line) {
        at = m_first + 1;
        start = m_firstPlace.next;
    }
    if (m_lastLine >= at && m_lastLine < line) {
        at = m_lastLine + 1;
        start = m_last.next;
    }
    Place found = block.placeAt(start);
    for (; at < line; ++at)
        found = block.placeAt(found.next);
    m_lastLine = line;
    m_last = found;
    return found;
}

void StringList::adoptLoaded(ReadBuffer&& text, TextSource&& source) {
    const std::string_view bytes(text.data(), text.size());
    const LineEnds ends = lineEnds(bytes);
    const std::size_t lines = ends.lines;
    auto block = std::make_shared<Block>();
    block->marks.reserve((lines + kMarkEvery - 1) / kMarkEvery);
    block->text = std::move(text);
    block->layout = Layout::Loaded;
    block->searched = ends.searched;
    // Walk the lines as get() will, so that both agree on where each starts.
    std::size_t start = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        if (line % kMarkEvery == 0)
            block->marks.push_back(start);
        start = block->placeAt(start).next;
    }
    block->count = int(lines);
    m_block = std::move(block);
    m_layout = Layout::Loaded;
    m_first = 0;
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
    if (m_layout != Layout::Loaded || m_count == 0)
        return count();
    // The last line that begins at or before offset: first its mark, then line by line.
    const Block& block = *m_block;
    const auto after = std::upper_bound(block.marks.begin(), block.marks.end(), offset);
    if (after == block.marks.begin())
        return count();
    int line = int(after - block.marks.begin() - 1) * kMarkEvery;
    Place found = block.placeAt(block.marks[std::size_t(line / kMarkEvery)]);
    while (line + 1 < m_count) {
        const Place next = block.placeAt(found.next);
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
    const Place found = place(m_first + i);
    return {m_block->text.data() + found.begin, found.length};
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
    if (m_layout != Layout::Counted && m_count > 0)
        toCounted();
    if (m_layout != Layout::Counted || !m_block) {
        m_block = std::make_shared<Block>();
        m_layout = Layout::Counted;
        m_first = 0;
        m_lastLine = -1;
    }
    Block& block = *m_block;
    ReadBuffer& text = block.text;
    const std::size_t at = text.size();
    const std::size_t most = at + kMaxLengthBytes + line.size();
    if (most > text.capacity())
        text.reserve(std::max(most, text.capacity() * 2 + 64));
    std::size_t end = at + putLength(text.data() + at, line.size());
    if (!line.empty())
        std::memcpy(text.data() + end, line.data(), line.size());
    end += line.size();
    text.setSize(end);
    if (block.count % kMarkEvery == 0)
        block.marks.push_back(at);
    ++block.count;
    m_count = block.count;
}

void StringList::appendLineOf(const StringList& source, int i) {
    const std::string_view line = source.get(i); // the index error, as any read
    if (source.m_layout != Layout::Counted && source.m_block) {
        const int at = source.m_first + i;
        // The source has just found the line: its place comes along, so that neither reading
        // the list from its start nor its size searches the text again.
        const Place found = source.place(at);
        if (m_count == 0) {
            clear();
            m_block = source.m_block;
            m_layout = Layout::Borrowed;
            m_first = at;
            m_count = 1;
            m_firstPlace = found;
            m_lastLine = at;
            m_last = found;
            return;
        }
        if (m_layout == Layout::Borrowed && m_block == source.m_block && at == m_first + m_count) {
            ++m_count;
            m_lastLine = at;
            m_last = found;
            return;
        }
    }
    // Not the next line of the same text: a copy of its own (the source keeps line alive).
    append(line);
}

std::size_t StringList::textBytes() const {
    if (m_count == 0)
        return 0;
    if (m_layout == Layout::Borrowed)
        return place(m_first + m_count - 1).next - m_firstPlace.begin;
    return m_block->text.size();
}

void StringList::ownLines() {
    if (m_layout == Layout::Borrowed)
        toCounted();
}

void StringList::clear() {
    // A big list's memory goes back to the system at once: blocks of some megabytes come from
    // the heap, which keeps what is freed unless asked to give it back. A block that another
    // list shares stays for that one.
    const bool big =
        m_block && m_block.use_count() == 1 &&
        m_block->text.capacity() + m_block->marks.capacity() * sizeof(std::size_t) >= kTrimBytes;
    m_block.reset();
    m_layout = Layout::Counted;
    m_first = 0;
    m_count = 0;
    m_lastLine = -1;
    m_last = {};
    m_source = {};
    if (big)
        ::malloc_trim(0);
}

} // namespace platform
