#pragma once
// The program's error classes. Each carries the exact message that the learner sees in the
// error box (before the full stop rule of ErrorText.h is applied).

#include <QString>
#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    // The file that the failure is about, for a message that does not name it itself ("File
    // access denied"); the error box shows it beside the message, which stays as it is.
    void setFileName(const QString& name) { m_fileName = name; }
    const QString& fileName() const noexcept { return m_fileName; }

private:
    QString m_message;
    QString m_fileName;
    std::string m_utf8;
};

// A string list read outside 0..count-1: "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(int index);
};

// A file that cannot be opened for reading: "Cannot open file %s".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const QString& fileName);
};

// A folder whose entries cannot be listed: "Не удаётся открыть папку %s".
class EFolderOpenError : public Exception {
public:
    explicit EFolderOpenError(const QString& folderName);
};

// A text-file read that failed, by its error code ("File not found", "I/O error %d", ...).
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int code() const noexcept { return m_code; }
    static QString messageFor(int code);
    // Maps a POSIX errno onto the codes of the message table.
    static int codeFromErrno(int err);

private:
    int m_code;
};

// A test file larger than the program loads: "Файл теста больше 256 МБ".
class EFileTooLarge : public Exception {
public:
    EFileTooLarge();
};

// A text that is not a decimal integer: "'%s' is not a valid integer value".
class EConvertError : public Exception {
public:
    explicit EConvertError(const QString& text);
};

// A picture that cannot be decoded ("Bitmap image is not valid", "Unknown picture file
// extension (.%s)", ...).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

} // namespace platform
