#include "platform/StringList.h"

#include "platform/Errors.h"

#include <QFile>

#include <algorithm>
#include <cstring>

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

// The places of the lines of text. Counting first lets the array be allocated once, never
// doubled while it grows.
std::vector<StringList::Span> splitLines(std::string_view text) {
    const LineEnds ends = countLineEnds(text);
    std::vector<StringList::Span> spans;
    spans.reserve(lineCount(text, ends));
    forEachLine(text, ends, [&](size_t begin, size_t length) { spans.push_back({begin, length}); });
    return spans;
}

} // namespace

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
    size_t size = bytes.size();
    TextSource source = toCp1251IfUtf8(bytes.data(), size);
    bytes.truncate(size);
    std::vector<Span> spans = splitLines({bytes.data(), bytes.size()});
    // A list loaded once keeps its block for long; do not hold the spare room of the read.
    if (bytes.capacity() > bytes.size() + bytes.size() / 8)
        bytes.shrinkToFit();
    m_text = std::move(bytes);
    m_spans = std::move(spans);
    m_source = std::move(source);
}

void StringList::loadFromBytes(std::string_view bytes) {
    const std::string_view text = untilNul(bytes);
    ReadBuffer block;
    block.reserve(text.size());
    if (!text.empty())
        std::memcpy(block.data(), text.data(), text.size());
    block.setSize(text.size());
    std::vector<Span> spans = splitLines(text);
    m_text = std::move(block);
    m_spans = std::move(spans);
    m_source = {};
}

int StringList::lineOfOffset(size_t offset) const {
    // The last line that begins at or before offset.
    const auto after = std::upper_bound(m_spans.begin(), m_spans.end(), offset,
                                        [](size_t o, const Span& span) { return o < span.begin; });
    if (after == m_spans.begin())
        return count();
    const Span& span = *(after - 1);
    return offset <= span.begin + span.length ? int(after - m_spans.begin() - 1) : count();
}

std::string_view StringList::get(int i) const {
    if (i < 0 || i >= count())
        throw EListError(i);
    return at(size_t(i));
}

std::vector<std::string_view> StringList::lines() const {
    std::vector<std::string_view> all;
    all.reserve(m_spans.size());
    for (size_t i = 0; i < m_spans.size(); ++i)
        all.push_back(at(i));
    return all;
}

std::vector<std::string> StringList::copiedLines() const {
    std::vector<std::string> all;
    all.reserve(m_spans.size());
    for (size_t i = 0; i < m_spans.size(); ++i)
        all.emplace_back(at(i));
    return all;
}

void StringList::append(std::string_view line) {
    const size_t at = m_text.size();
    if (at + line.size() > m_text.capacity())
        m_text.reserve(std::max(at + line.size(), m_text.capacity() * 2 + 64));
    if (!line.empty())
        std::memcpy(m_text.data() + at, line.data(), line.size());
    m_text.setSize(at + line.size());
    m_spans.push_back({at, line.size()});
}

void StringList::clear() {
    m_text = ReadBuffer();
    m_spans.clear();
    m_source = {};
}

} // namespace platform
