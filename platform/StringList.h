#pragma once
// An ordered list of byte lines, read by 0-based index. Loading splits a file's bytes at CR LF,
// a lone CR or a lone LF (LF CR is two line ends); a NUL byte ends the text. The lines are kept
// as one block of bytes and the place of each line in it, so a big file costs little more than
// its own size. A text that is UTF-8 by the rule of TextEncoding.h is turned into Windows-1251
// as it is loaded.

#include "platform/TextEncoding.h"

#include "platform/SafeFile.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StringList {
public:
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
    int count() const { return int(m_spans.size()); }
    void append(std::string_view line);
    void clear();
    // All lines, in order.
    std::vector<std::string_view> lines() const;
    // All lines as strings of their own, which outlive the list.
    std::vector<std::string> copiedLines() const;

    // What the last load did about UTF-8 (nothing for a Windows-1251 text).
    const TextSource& source() const { return m_source; }
    // The 0-based line that holds the byte at offset of the loaded text (for the offsets of
    // source()); count() when it lies past the last line.
    int lineOfOffset(size_t offset) const;

    struct Span {
        size_t begin;
        size_t length;
    };

private:
    std::string_view at(size_t i) const {
        return {m_text.data() + m_spans[i].begin, m_spans[i].length};
    }

    ReadBuffer m_text;
    std::vector<Span> m_spans;
    TextSource m_source;
};

} // namespace platform
