#pragma once
// A reading cut into pieces that can be read apart, by several threads at once. A piece holds
// the whole lines that start in it, read into the reading thread's own buffer: the thread that
// reads a piece parses it too, from bytes still in its core's cache, and no thread hands bytes
// to another. The pieces are handed on in their order, so that what the store gets is the same
// whatever read them.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace journal {

class LineSink;

// A thread's buffer for the pieces it reads, kept from one piece to the next.
class PieceBuffer {
public:
    // Room for at least bytes, keeping the first kept bytes that were there.
    char* reserve(size_t bytes, size_t kept = 0);
    char* data() const { return m_data.get(); }
    size_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0;
};

// What reading one piece gave.
struct PieceRead {
    QString origin;
    // The pieces of one origin (a file) share the group: after a piece that stops its group,
    // nothing more of the group is handed on, since its lines could not be read on in order.
    size_t group = 0;
    bool stopsGroup = false;
    // As LineChunk::firstLine: 1 at the origin's start, 0 when it goes on from the piece before.
    std::int64_t firstLine = 0;
    std::string_view lines; // whole lines in the buffer, perhaps none
    size_t room = 0;        // bytes readable from lines.data() on, the parser's padding included
    // Said after the lines: the origin is no file of the journal, or what was not handed on
    // (LineSink::skipped(origin, skippedLine, skipped)).
    bool otherFile = false;
    QString skipped;
    std::int64_t skippedLine = 0;
};

class LinePieces {
public:
    virtual ~LinePieces() = default;
    virtual size_t count() const = 0;
    // Reads piece number piece into buffer. Safe on any thread for different pieces at once.
    virtual PieceRead read(size_t piece, PieceBuffer& buffer) = 0;
};

// Hands what a piece gave on to sink, its lines as a chunk of their own.
void handOnPiece(const PieceRead& read, LineSink& sink);

} // namespace journal
