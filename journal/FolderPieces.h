#pragma once
// The new bytes of a journal folder's files, cut into pieces that threads read at once: each
// piece is a stretch of one file, and holds the lines that start in it, the last of them read
// to its end past the stretch. A thread finds where its lines start by the line end just before
// its stretch, so no piece waits for the one before it.

#include "journal/LinePieces.h"
#include "journal/LineSource.h"

#include <cstdint>
#include <vector>

namespace journal {

class FolderPieces : public LinePieces {
public:
    // A piece's stretch: small enough to stay in a core's own cache from its reading to its
    // parsing, large enough that each piece's texts go to the store for many records at once.
    static constexpr size_t kPieceBytes = 512 * 1024;

    explicit FolderPieces(UnfinishedLines unfinished);
    ~FolderPieces() override; // closes the files
    FolderPieces(const FolderPieces&) = delete;
    FolderPieces& operator=(const FolderPieces&) = delete;

    // What is said of a file that is not read, in its place among the pieces.
    void note(const QString& shown, bool otherFile, const QString& why);
    // A file to read from begin, the start of a line, to at least end; takes fd. Its number.
    size_t addFile(int fd, const QString& shown, std::uint64_t begin, std::uint64_t end);
    size_t files() const { return m_files.size(); }
    // Once the pieces are read and handed on: where the file's next reading starts, just
    // after the last line handed on.
    std::uint64_t nextOffset(size_t file) const;

    size_t count() const override { return m_pieces.size(); }
    PieceRead read(size_t piece, PieceBuffer& buffer) override;

private:
    struct File {
        int fd = -1;
        QString shown;
        std::uint64_t begin = 0;
        size_t firstPiece = 0, pieces = 0;
    };
    struct Piece {
        size_t file = 0;
        std::uint64_t begin = 0, end = 0; // the stretch whose line starts it holds
        // A piece that only says something of its file.
        bool noteOnly = false, otherFile = false;
        QString note;
    };
    // What a piece's reading leaves for nextOffset(), each written by the thread that read it.
    struct Outcome {
        bool failed = false;
        bool consumed = false;
        std::uint64_t consumedTo = 0;
    };

    UnfinishedLines m_unfinished;
    std::vector<File> m_files;
    std::vector<Piece> m_pieces;
    std::vector<Outcome> m_outcomes;
};

} // namespace journal
