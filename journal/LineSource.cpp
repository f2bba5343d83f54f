/*
 * Copies borrowed bytes into a chunk that owns them, with parserPadding() bytes after the lines
 * that are allocated but neither filled nor counted in size.
 */
#include "journal/LineSource.h"

#include "journal/RecordLine.h"

#include <cstring>

namespace journal {

LineChunk LineChunk::copyOf(const QString& origin, std::int64_t firstLine, std::string_view bytes) {
    LineChunk chunk;
    chunk.origin = origin;
    chunk.firstLine = firstLine;
    chunk.capacity = bytes.size() + parserPadding();
    chunk.data.reset(new char[chunk.capacity]);
    std::memcpy(chunk.data.get(), bytes.data(), bytes.size());
    chunk.size = bytes.size();
    return chunk;
}

} // namespace journal
