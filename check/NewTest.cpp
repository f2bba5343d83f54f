/*
 * Builds a starter test in memory as Windows-1251 bytes and stores it under a name that must not
 * exist yet. writeNewTest creates the file first, then writes the bytes of newTestBytes in a loop,
 * and reports success only once the close has succeeded too.
 */
#include "check/NewTest.h"

#include "platform/Cp1251.h"

#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace check {

// The key has one digit for each question, in order: "22" picks the second line after each answers
// marker, "4" and "Москва". A question added here needs its digit there.
QByteArray newTestBytes() {
    // The picture line stands in the note before the first question, where the program reads
    // nothing: the author moves it into a question when there is a picture.
    const QStringList lines{
        QStringLiteral("Название теста"),
        QStringLiteral("Заметка для себя: строки до первого маркера вопроса ученик не видит."),
        QStringLiteral("Рисунок к вопросу: две строки, маркер рисунка и имя файла (.bmp, .ico,"),
        QStringLiteral(".wmf или .emf из папки теста), прямо перед последней строкой текста"),
        QStringLiteral("вопроса, вот так:"),
        QStringLiteral("\\и\\"),
        QStringLiteral("рисунок.bmp"),
        QStringLiteral("\\в\\"),
        QStringLiteral("Сколько будет 2 + 2?"),
        QStringLiteral("\\о\\"),
        QStringLiteral("3"),
        QStringLiteral("4"),
        QStringLiteral("5"),
        QStringLiteral("6"),
        QStringLiteral("\\в\\"),
        QStringLiteral("Какой город — столица России?"),
        QStringLiteral("\\о\\"),
        QStringLiteral("Санкт-Петербург"),
        QStringLiteral("Москва"),
        QStringLiteral("Новосибирск"),
        QStringLiteral("Казань"),
        QStringLiteral("\\к\\"),
        QStringLiteral("22"),
    };
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromStdString(platform::toCp1251(line)) + "\r\n";
    return bytes;
}

bool writeNewTest(const std::string& nativePath, QByteArray& error) {
    // O_CREAT with O_EXCL makes the test for an existing file and the creation one step, so no
    // file can appear in between and be overwritten.
    const int fd =
        ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno == EEXIST ? QByteArray("такой файл уже есть, он не перезаписан")
                                : QByteArray(std::strerror(errno));
        return false;
    }
    const QByteArray bytes = newTestBytes();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or the loop would never end.
        if (n <= 0) {
            // The reason is taken before close, which may change errno.
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += n;
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace check
