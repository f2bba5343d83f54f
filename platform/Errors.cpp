/*
 * Builds the texts of the program's exceptions, each from the value its constructor gets. For file
 * errors codeFromErrno first turns a system error into a code, from which EInOutError makes its
 * message: ENOENT becomes 2 and then "File not found".
 */
#include "platform/Errors.h"

#include <cerrno>

namespace platform {

// The UTF-8 copy is made from the member, since the parameter has been moved from; m_message must
// therefore stay declared before m_utf8.
Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toStdString()) {}

EListError::EListError(int index)
    : Exception(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

EFOpenError::EFOpenError(const QString& fileName)
    : Exception(QStringLiteral("Cannot open file %1").arg(fileName)) {}

EFolderOpenError::EFolderOpenError(const QString& folderName)
    : Exception(QStringLiteral("Не удаётся открыть папку %1").arg(folderName)) {}

EInOutError::EInOutError(int code)
    : Exception(messageFor(code))
    , m_code(code) {}

// ErrorText.cpp recognises these texts by their wording. A code without a text of its own is shown
// as a number, so 103 gives "I/O error 103".
QString EInOutError::messageFor(int code) {
    switch (code) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 4:
        return QStringLiteral("Too many open files");
    case 5:
        return QStringLiteral("File access denied");
    case 100:
        return QStringLiteral("Read beyond end of file");
    case 101:
        return QStringLiteral("Disk full");
    case 106:
        return QStringLiteral("Invalid numeric input");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

int EInOutError::codeFromErrno(int err) {
    switch (err) {
    case ENOENT:
    // A path that leads through something other than a folder counts as a missing file.
    case ENOTDIR:
        return 2;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    // A folder with a test file's name is refused like a file that may not be read.
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    case ENOSPC:
        return 101;
    default:
        return err;
    }
}

EFileTooLarge::EFileTooLarge()
    : Exception(QStringLiteral("Файл теста больше 256 МБ")) {}

EConvertError::EConvertError(const QString& text)
    : Exception(QStringLiteral("'%1' is not a valid integer value").arg(text)) {}

} // namespace platform
