#pragma once
// The texts of the journal, each kept once: a lab's records repeat the same host names, logins,
// classes and test titles thousands of times, and a reader that kept each copy would need more
// memory than the files it reads. A text is known by its number; number 0 is the empty text.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace journal {

using TextId = std::uint32_t;

class StringPool {
public:
    StringPool();

    // The number of text (UTF-8), adding it when new.
    TextId intern(std::string_view utf8);
    // The same, for a text whose hash (hashOf()) is known already.
    TextId intern(std::string_view utf8, size_t hash);
    static size_t hashOf(std::string_view utf8) { return std::hash<std::string_view>{}(utf8); }
    const QString& text(TextId id) const { return m_texts[id]; }
    const std::string& utf8(TextId id) const { return m_utf8[id]; }
    size_t size() const { return m_texts.size(); }

private:
    // A text with its hash, looked up without hashing it again.
    struct Hashed {
        std::string_view text;
        size_t hash;
        friend bool operator==(const Hashed& a, const std::string& b) { return a.text == b; }
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return hashOf(s); }
        size_t operator()(const Hashed& h) const { return h.hash; }
    };
    std::unordered_map<std::string, TextId, Hash, std::equal_to<>> m_ids;
    std::vector<std::string> m_utf8;
    std::vector<QString> m_texts;
};

} // namespace journal
