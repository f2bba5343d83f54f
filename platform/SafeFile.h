#pragma once
// Files from outside the program (tests, pictures, the help text) are strangers: each is opened
// without waiting (a FIFO without a writer would block an ordinary open for ever), checked to
// be a regular file before anything is read from it, and read with a bound that holds on the
// bytes actually read, whatever size the file claims or however it changes while it is read.
// The program and kelto-check read every such file through here.

#include "platform/Limits.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The path bytes of a name as the file system takes it.
std::string nativePath(const QString& path);

// A file opened for reading that is known to be a regular file, or the reason why not.
class InputFile {
public:
    enum class Failure {
        None,       // a regular file, ready to read
        Open,       // the open failed: openError() holds its errno
        Folder,     // a folder of that name
        NotRegular, // a FIFO, a device, a socket, a ring of links: never read, whether or not
                    // the open succeeded
    };

    // Opens path (file-system bytes, following links) without blocking; never throws.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Failure failure() const { return m_failure; }
    int openError() const { return m_errno; }
    // The size that the file reported when it was opened; only a hint for the read.
    std::uint64_t reportedSize() const { return m_size; }

    // Throws the input/output error for a failure (the open's code; 5, "File access denied",
    // for a folder or anything that is not a regular file), with shownName as its file.
    void throwInOutError(const QString& shownName) const;
    // Returns for a regular file ready to read; throws EFOpenError (with shownName) when the
    // open failed or the name is a folder, the input/output error for anything else.
    void requireRegular(const QString& shownName) const;

    // Reads up to count bytes, fewer only at the end of the file. Throws EInOutError (with
    // shownName) when the system fails the read.
    std::size_t read(char* into, std::size_t count, const QString& shownName);

private:
    int m_fd = -1;
    Failure m_failure = Failure::None;
    int m_errno = 0;
    std::uint64_t m_size = 0;
};

// Storage for a file's bytes that is not zero-filled before the read writes it.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ReadBuffer(ReadBuffer&& other) noexcept;
    ReadBuffer& operator=(ReadBuffer&& other) noexcept;
    ~ReadBuffer();

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    // Keeps the first n bytes (n <= size()).
    void truncate(std::size_t n) { m_size = n < m_size ? n : m_size; }
    // Makes room for n bytes in all, keeping the content; new bytes are uninitialised.
    void reserve(std::size_t n);
    void setSize(std::size_t n) { m_size = n; }
    // Gives back the room beyond the content.
    void shrinkToFit();

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Reads the rest of file into out, replacing its content. Returns false, with out empty, when
// the file holds more than limit bytes; the bound holds on what is read, so a file that grows
// while it is read is refused too, and one that shrinks gives what it still held.
bool readAll(InputFile& file, ReadBuffer& out, std::size_t limit, const QString& shownName);
bool readAll(InputFile& file, QByteArray& out, std::size_t limit, const QString& shownName);

} // namespace platform
