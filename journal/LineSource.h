#pragma once
// Where the journal's lines come from: a folder of the machines' files today, a server later.
// A source hands on complete lines only, in chunks, and each time only what is new since it was
// last asked; it says when something new may be there. What the lines mean is not its business:
// the store and everything above it are the same whatever the source.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

namespace journal {

class LinePieces;

// Whole lines of one origin (a file, a server), each ending in '\n' but perhaps the last, with
// room after them for the parser's padding.
struct LineChunk {
    QString origin; // what warnings name: the file's name
    // The number of its first line in the origin, from 1; 0 when it goes on from the origin's
    // chunk before (the reader counts the lines, so that the source need not look at them).
    std::int64_t firstLine = 0;
    std::unique_ptr<char[]> data;
    size_t size = 0;     // bytes of lines
    size_t capacity = 0; // bytes allocated, at least size plus the parser's padding

    std::string_view text() const { return {data.get(), size}; }
    // A chunk holding these bytes, with room for the padding.
    static LineChunk copyOf(const QString& origin, std::int64_t firstLine, std::string_view bytes);
};

inline constexpr std::int64_t kNextLine = -1;

class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void lines(LineChunk&& chunk) = 0;
    // Something that was not handed on, said in words for the teacher: a file that cannot be
    // read, a line too long to be a record, a file of another kind. line is 0 when it is none,
    // kNextLine for the line after those handed on (which it then counts as one).
    virtual void skipped(const QString& origin, std::int64_t line, const QString& why) = 0;
    // A file in the source that is not part of the journal, counted and otherwise ignored.
    virtual void otherFile(const QString& name) = 0;
    // About how many bytes of lines are coming, told before them when the source knows it, so
    // that the store can make room once instead of growing record by record.
    virtual void expectBytes(std::uint64_t bytes) { (void)bytes; }
    // A reading cut into pieces (LinePieces.h): each read and handed on in its order. This one
    // reads them here, one after another; a sink with threads of its own reads them there.
    virtual void pieces(LinePieces& pieces);
};

// Whether a line at the very end, without its line end, is handed on: a program that reads the
// journal once takes it (a line torn at the end of a file is then reported); one that watches
// waits for the writer to finish it.
enum class UnfinishedLines { Wait, Take };

class LineSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // What the source is, for the window's caption and messages ("папка /srv/results").
    virtual QString describe() const = 0;
    // Hands on what is new since the last call. false, with error in words, when the source
    // cannot be read at all (a missing folder); a single unreadable file is only skipped.
    virtual bool readNew(LineSink& sink, UnfinishedLines unfinished, QString& error) = 0;
    // Starts the notifications: changed() whenever something new may be there.
    virtual void watch() = 0;

signals:
    void changed();
};

} // namespace journal
