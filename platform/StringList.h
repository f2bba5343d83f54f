#pragma once
// An ordered list of byte lines, read by 0-based index. Loading splits a file's bytes at CR LF,
// a lone CR or a lone LF (LF CR is two line ends); a NUL byte ends the text. A loaded list keeps
// the file's bytes as they are, line ends included, and only the place of every 64th line: a
// line is found from there, and the last line found is remembered, so reading the lines in order
// costs one pass. A file of nothing but line ends costs little more than its own size, where a
// place per line cost sixteen times it. Appended lines are kept each behind its length, or, when
// they follow one another in a loaded list, as that list's lines, whose text is shared. A text
// that is UTF-8 by the rule of TextEncoding.h is turned into Windows-1251 as it is loaded.
// Not for use by two threads at once: a read remembers where it was.

#include "platform/TextEncoding.h"

#include "platform/SafeFile.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StringList {
public:
    StringList() = default;
    StringList(StringList&&) noexcept = default;
    StringList& operator=(StringList&&) noexcept = default;

    // Replaces the content by the file's lines; EFOpenError ("Cannot open file %s", with
    // displayName, or the path when it is empty) when it cannot be opened, EInOutError (code 5,
    // "File access denied") for anything but a regular file or a folder, EFileTooLarge for a
    // file of more than kMaxTestFileBytes. On failure the list keeps its content.
    void loadFromFile(const QString& path, const QString& displayName = {});
    // The same for a path of file-system bytes, as a folder gives its names.
    void loadFromNativeFile(const std::string& nativePath, const QString& displayName);
    // Replaces the content by the lines of a block of bytes, taken as they are (the UTF-8 rule
    // is for files).
    void loadFromBytes(std::string_view bytes);

    // Line i; EListError with i when i is outside 0..count-1. The view lives until the list
    // next changes.
    std::string_view get(int i) const;
    int count() const { return m_count; }
    void append(std::string_view line);
    void clear();
    // Appends line i of source (EListError with i when it has none). A line of a loaded list
    // that follows, in that list, the line appended last from it is not copied: the two lists
    // share the loaded text, so the questions of a test whose answers fill the file cost no
    // second file. Any other line is copied.
    void appendLineOf(const StringList& source, int i);
    // About the bytes that the lines take (with their line ends where they are shared).
    std::size_t textBytes() const;
    // Copies of the lines replace what is shared with a loaded list, which may then go.
    void ownLines();
    // Calls onLine(line) for every line, in order.
    template <class F> void forEachLine(F&& onLine) const {
        for (int i = 0; i < m_count; ++i)
            onLine(get(i));
    }
    // All lines, in order.
    std::vector<std::string_view> lines() const;
    // All lines as strings of their own, which outlive the list.
    std::vector<std::string> copiedLines() const;

    // What the last load did about UTF-8 (nothing for a Windows-1251 text).
    const TextSource& source() const { return m_source; }
    // The 0-based line that holds the byte at offset of the loaded text (for the offsets of
    // source()); count() when it lies past the last line.
    int lineOfOffset(std::size_t offset) const;

private:
    // How the lines stand: as loaded (each followed by its line end), each behind its length
    // (appended), or lines m_first onwards of a loaded text that another list loaded.
    enum class Layout { Loaded, Counted, Borrowed };
    // A line's bytes, and where the next line starts.
    struct Place {
        std::size_t begin = 0;
        std::size_t length = 0;
        std::size_t next = 0;
    };
    static constexpr int kMarkEvery = 64;
    // The bytes of the lines and the place of every 64th; a loaded block may be shared, an
    // appended one never is.
    struct Block {
        ReadBuffer text;
        Layout layout = Layout::Counted;
        char searched = 0;              // the line end that a search finds (loaded), or 0
        std::vector<std::size_t> marks; // where lines 0, 64, 128 ... of the block start
        int count = 0;
        Place placeAt(std::size_t start) const;
    };

    // The place of a line of the block, from the mark before it or the line found last.
    Place place(int blockLine) const;
    // Takes text (loaded layout) as the whole content; marks its lines.
    void adoptLoaded(ReadBuffer&& text, TextSource&& source);
    void toCounted();

    std::shared_ptr<Block> m_block;
    Layout m_layout = Layout::Counted;
    int m_first = 0; // the block's line that is line 0 here
    int m_count = 0;
    mutable int m_lastLine = -1; // the block's line found last, and its place
    mutable Place m_last;
    Place m_firstPlace; // borrowed: the place of line 0, known when it was borrowed
    TextSource m_source;
};

} // namespace platform
