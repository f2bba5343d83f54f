#include "check/Fix.h"

#include "check/MarkerGuess.h"
#include "check/Terminal.h"
#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/Limits.h"
#include "platform/TextEncoding.h"
#include "quiz/Parser.h"

#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace check {

namespace {

// The whole file, read only when it is a regular file within the program's size limit.
bool readWhole(const std::string& path, std::string& bytes, QString& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno == ENOENT ? QStringLiteral("такого файла нет")
                                : QStringLiteral("файл не открывается: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = QStringLiteral("это не обычный файл");
        return false;
    }
    if (size_t(info.st_size) > platform::kMaxTestFileBytes) {
        ::close(fd);
        error = QStringLiteral("файл больше 256 МБ, программа его не прочтёт");
        return false;
    }
    bytes.resize(size_t(info.st_size));
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += size_t(n);
    }
    ::close(fd);
    bytes.resize(have);
    return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes, QString& error) {
    // Never through a link, so the copy cannot land somewhere else.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

QString shown(std::string_view line) {
    return QStringLiteral("«%1»").arg(visible(platform::fromCp1251(line)));
}

} // namespace

std::string fixedName(const std::string& nativePath) {
    const size_t slash = nativePath.rfind('/');
    const std::string base = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    std::string stem = nativePath;
    if (platform::matchesPattern(base, "*.klt"))
        stem.resize(stem.size() - 4);
    return stem + ".fixed.klt";
}

FixOutcome fixFile(const std::string& nativePath, const QString& shownName) {
    FixOutcome outcome;
    QStringList out;
    const QString name = visible(shownName);
    std::string bytes;
    QString error;
    if (!readWhole(nativePath, bytes, error)) {
        outcome.failed = true;
        outcome.report =
            (name + QStringLiteral(": ошибка: ") + error + QStringLiteral("\n")).toUtf8();
        return outcome;
    }

    // The encoding first: every later step reads Windows-1251.
    if (platform::looksLikeUtf8(bytes)) {
        const platform::TextSource source = platform::toCp1251IfUtf8(bytes);
        out << name + QStringLiteral(": кодировка UTF-8%1 → Windows-1251")
                          .arg(source.byteOrderMark ? QStringLiteral(" (с меткой порядка байтов)")
                                                    : QString());
        if (source.replacedCount > 0)
            out << name +
                       QStringLiteral(": знаков, которых нет в Windows-1251, заменено на «?»: %1")
                           .arg(source.replacedCount);
    } else {
        const platform::EncodingGuess guess = platform::guessForeignEncoding(bytes);
        if (guess.encoding != platform::ForeignEncoding::None) {
            size_t replaced = 0;
            bytes = platform::toCp1251From(guess, bytes, &replaced);
            out << name +
                       QStringLiteral(": кодировка %1 → Windows-1251")
                           .arg(QString::fromLatin1(platform::encodingDisplayName(guess.encoding)));
            if (replaced > 0)
                out << name + QStringLiteral(
                                  ": знаков, которых нет в Windows-1251, заменено на «?»: %1")
                                  .arg(replaced);
        }
    }
    // The program stops reading at a NUL byte; the copy holds what it reads.
    if (const size_t nul = bytes.find('\0'); nul != std::string::npos) {
        bytes.resize(nul);
        out << name + QStringLiteral(": после байта NUL программа ничего не читает; копия "
                                     "кончается там же");
    }

    // The lines, split as the program splits them.
    std::vector<std::string> lines;
    bool otherEnds = false;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.emplace_back(bytes, start, i - start);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        else
            otherEnds = true;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.emplace_back(bytes, start, bytes.size() - start);
    if (otherEnds)
        out << name + QStringLiteral(": концы строк → CR LF");

    // Marker lines, up to the key marker; a picture's name line is never one.
    bool afterPicture = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (afterPicture) {
            afterPicture = false;
            continue;
        }
        if (isMarkerLine(line)) {
            afterPicture = line == quiz::kPictureMarker;
            if (line == quiz::kKeyMarker)
                break;
            continue;
        }
        const std::string_view next = i + 1 < lines.size() ? lines[i + 1] : std::string_view();
        const std::optional<MarkerGuess> guess = guessMarker(line, next);
        if (!guess)
            continue;
        const QString where = name + QLatin1Char(':') + QString::number(i + 1);
        if (!guess->certain) {
            outcome.leftForAuthor = true;
            out << where + QStringLiteral(": не исправлено, решите сами: %1 (%2)")
                               .arg(shown(line), guess->faults.join(QStringLiteral(", ")));
            continue;
        }
        out << where + QStringLiteral(": %1 → %2 (%3)")
                           .arg(shown(line), shown(guess->marker),
                                guess->faults.join(QStringLiteral(", ")));
        lines[i] = std::string(guess->marker);
        afterPicture = guess->marker == quiz::kPictureMarker;
        if (guess->marker == quiz::kKeyMarker)
            break;
    }

    // Every line of out so far but the undecided ones is a change.
    if (out.size() ==
        (outcome.leftForAuthor ? out.filter(QStringLiteral(": не исправлено")).size() : 0)) {
        out << name + QStringLiteral(": исправлять нечего, копия не записана");
        outcome.report = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        return outcome;
    }
    std::string fixed;
    fixed.reserve(bytes.size() + 2 * lines.size());
    for (const std::string& line : lines)
        fixed += line + "\r\n";
    const std::string target = fixedName(nativePath);
    const QString targetShown = visible(platform::displayFileName(target));
    if (!writeWholeFile(target, fixed, error)) {
        outcome.failed = true;
        out << targetShown + QStringLiteral(": ошибка: копия не записана: ") + error;
    } else {
        out << QStringLiteral("записано: %1 (исходный файл не изменён)").arg(targetShown);
    }
    outcome.report = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return outcome;
}

} // namespace check
