#include "journal/FolderPieces.h"

#include "journal/RecordLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace journal {
namespace {

// Read past a stretch at once, for the end of its last line: a record is shorter.
constexpr size_t kLookAhead = 4096;
// What a line with no end in sight is read on by.
constexpr size_t kReadOnBytes = 64 * 1024;

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Reads size bytes at offset, fewer only at the file's end. false on an error (errno).
bool readAt(int fd, char* to, size_t size, std::uint64_t offset, size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, to + got, size - got, off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    return true;
}

// Where the line that holds the byte before at starts, looking no further back than from.
size_t lineStart(const char* data, size_t from, size_t at) {
    const void* end = ::memrchr(data + from, '\n', at - from);
    return end ? size_t(static_cast<const char*>(end) - data) + 1 : from;
}

} // namespace

FolderPieces::FolderPieces(UnfinishedLines unfinished)
    : m_unfinished(unfinished) {}

FolderPieces::~FolderPieces() {
    for (const File& file : m_files)
        if (file.fd >= 0)
            ::close(file.fd);
}

void FolderPieces::note(const QString& shown, bool otherFile, const QString& why) {
    m_files.push_back(File{-1, shown, 0, m_pieces.size(), 1});
    m_pieces.push_back(Piece{m_files.size() - 1, 0, 0, true, otherFile, why});
    m_outcomes.emplace_back();
}

size_t FolderPieces::addFile(int fd, const QString& shown, std::uint64_t begin, std::uint64_t end) {
    const size_t file = m_files.size();
    m_files.push_back(File{fd, shown, begin, m_pieces.size(), 0});
    // At least one piece, so that a line that grew past the size seen is read to its end.
    for (std::uint64_t at = begin; at < end || at == begin; at += kPieceBytes) {
        m_pieces.push_back(Piece{file, at, std::min(end, at + kPieceBytes), false, false, {}});
        ++m_files.back().pieces;
    }
    m_outcomes.resize(m_pieces.size());
    return file;
}

std::uint64_t FolderPieces::nextOffset(size_t file) const {
    const File& f = m_files[file];
    std::uint64_t offset = f.begin;
    for (size_t i = f.firstPiece; i < f.firstPiece + f.pieces; ++i) {
        const Outcome& o = m_outcomes[i];
        if (o.failed)
            break;
        if (o.consumed)
            offset = o.consumedTo;
    }
    return offset;
}

PieceRead FolderPieces::read(size_t index, PieceBuffer& buffer) {
    const Piece& piece = m_pieces[index];
    const File& file = m_files[piece.file];
    Outcome& outcome = m_outcomes[index];
    PieceRead read;
    read.origin = file.shown;
    read.group = piece.file;
    if (piece.noteOnly) {
        read.otherFile = piece.otherFile;
        read.skipped = piece.note;
        return read;
    }
    read.firstLine = piece.begin == 0 ? 1 : 0;
    auto failed = [&] {
        read.skipped = QStringLiteral("ошибка чтения: ") + systemError(errno);
        read.stopsGroup = true;
        outcome.failed = true;
    };
    auto take = [&](size_t start, size_t end, std::uint64_t next) {
        read.lines = std::string_view(buffer.data() + start, end - start);
        read.room = buffer.capacity() - start;
        outcome.consumed = true;
        outcome.consumedTo = next;
    };

    // From the byte before the stretch, whose line end tells whether a line starts with it.
    const bool first = piece.begin == file.begin;
    const std::uint64_t from = first ? piece.begin : piece.begin - 1;
    const size_t padding = parserPadding();
    const size_t want = size_t(piece.end - from) + kLookAhead;
    char* data = buffer.reserve(want + padding);
    size_t have = 0;
    if (!readAt(file.fd, data, want, from, have)) {
        failed();
        return read;
    }
    bool atEnd = have < want;
    size_t start = 0;
    if (!first) {
        const size_t stretch = std::min(have, size_t(piece.end - piece.begin));
        const void* end = std::memchr(data, '\n', stretch);
        if (!end)
            return read; // a line from before runs through the whole stretch
        start = size_t(static_cast<const char*>(end) - data) + 1;
    }
    // The last line that starts in the stretch ends at the first line end from its last byte on.
    const size_t stretchEnd = size_t(piece.end - from);
    size_t searchFrom = std::min(have, std::max(start, stretchEnd > 0 ? stretchEnd - 1 : 0));
    for (;;) {
        if (const void* end = std::memchr(data + searchFrom, '\n', have - searchFrom)) {
            const size_t stop = size_t(static_cast<const char*>(end) - data) + 1;
            take(start, stop, from + stop);
            return read;
        }
        const size_t last = lineStart(data, start, searchFrom);
        if (have - last > kPieceBytes) {
            // No record is that long. Its bytes are dropped up to the next line end, which
            // counts as its end, or to the file's end.
            std::uint64_t at = from + have;
            for (;;) {
                size_t got = 0;
                if (!readAt(file.fd, data + last, kReadOnBytes, at, got)) {
                    failed();
                    return read;
                }
                if (const void* end = std::memchr(data + last, '\n', got)) {
                    at += size_t(static_cast<const char*>(end) - (data + last)) + 1;
                    break;
                }
                at += got;
                if (got < kReadOnBytes)
                    break;
            }
            take(start, last, at);
            read.skipped = QStringLiteral("строка длиннее любой записи, пропущена");
            read.skippedLine = kNextLine;
            return read;
        }
        if (atEnd) {
            // The file ends inside the line: taken as it is, or left until its end comes.
            const size_t stop = m_unfinished == UnfinishedLines::Take ? have : last;
            take(start, stop, from + stop);
            return read;
        }
        searchFrom = have;
        data = buffer.reserve(have + kReadOnBytes + padding, have);
        size_t got = 0;
        if (!readAt(file.fd, data + have, kReadOnBytes, from + have, got)) {
            failed();
            return read;
        }
        atEnd = got < kReadOnBytes;
        have += got;
    }
}

} // namespace journal
