/*
 * Reads a journal's pieces one after another on the calling thread and hands each on to a sink.
 * One buffer serves all the pieces, so the lines of a piece are copied into a chunk before the
 * next read overwrites them.
 */
#include "journal/LinePieces.h"

#include "journal/LineSource.h"

#include <algorithm>
#include <cstring>

namespace journal {

char* PieceBuffer::reserve(size_t bytes, size_t kept) {
    // With a capacity of 1000, a request for 1001 gives 1500 and one for 4000 gives 4000. Growing
    // moves the block, so pointers into the old one are dead afterwards.
    if (bytes <= m_capacity)
        return m_data.get();
    // Grown by half again at least, for a long line read on in steps.
    const size_t capacity = std::max(bytes, m_capacity + m_capacity / 2);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (kept > 0)
        std::memcpy(grown.get(), m_data.get(), kept);
    m_data = std::move(grown);
    m_capacity = capacity;
    return m_data.get();
}

void handOnPiece(const PieceRead& read, LineSink& sink) {
    if (!read.lines.empty())
        sink.lines(LineChunk::copyOf(read.origin, read.firstLine, read.lines));
    if (read.otherFile)
        sink.otherFile(read.origin);
    else if (!read.skipped.isEmpty())
        sink.skipped(read.origin, read.skippedLine, read.skipped);
}

void LineSink::pieces(LinePieces& pieces) {
    PieceBuffer buffer;
    bool stopped = false;
    size_t stoppedGroup = 0;
    for (size_t i = 0; i < pieces.count(); ++i) {
        const PieceRead read = pieces.read(i, buffer);
        // The group is known only once the piece is read; a piece of another group still goes
        // through.
        if (stopped && read.group == stoppedGroup)
            continue;
        handOnPiece(read, *this);
        if (read.stopsGroup) {
            stopped = true;
            stoppedGroup = read.group;
        }
    }
}

} // namespace journal
