#pragma once
// An ordered list of byte lines, read by 0-based index. Loading splits a file's bytes at CR LF,
// a lone CR or a lone LF (LF CR is two line ends); a NUL byte ends the text.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StringList {
public:
    // Replaces the content by the file's lines; EFOpenError ("Cannot open file %s", with
    // displayName, or the path when it is empty) when it cannot be read. On failure the list
    // keeps its content.
    void loadFromFile(const QString& path, const QString& displayName = {});
    // Replaces the content by the lines of a block of bytes.
    void loadFromBytes(std::string_view bytes);

    // Line i; EListError with i when i is outside 0..count-1.
    const std::string& get(int i) const;
    int count() const { return int(m_lines.size()); }
    void append(std::string line);
    void clear();
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

} // namespace platform
