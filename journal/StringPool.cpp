/*
 * Numbers each distinct text in order of arrival and keeps it as UTF-8 and as QString.
 */
#include "journal/StringPool.h"

namespace journal {

StringPool::StringPool() {
    intern({});
}

TextId StringPool::intern(std::string_view utf8) {
    return intern(utf8, hashOf(utf8));
}

TextId StringPool::intern(std::string_view utf8, size_t hash) {
    if (const auto it = m_ids.find(Hashed{utf8, hash}); it != m_ids.end())
        return it->second;
    // The next index of both vectors, which must therefore grow together.
    const auto id = TextId(m_texts.size());
    m_ids.emplace(std::string(utf8), id);
    m_utf8.emplace_back(utf8);
    m_texts.push_back(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    return id;
}

} // namespace journal
