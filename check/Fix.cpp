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

// The copy is written through a small buffer, so that a large file costs no second copy.
class CopyWriter {
public:
    bool open(const std::string& path, QString& error) {
        // Never through a link, so the copy cannot land somewhere else.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fd < 0)
            error = QString::fromLocal8Bit(std::strerror(errno));
        return m_fd >= 0;
    }
    void put(std::string_view bytes) {
        if (m_buffer.size() + bytes.size() > kBuffer)
            flush();
        if (bytes.size() > kBuffer)
            writeOut(bytes);
        else
            m_buffer.append(bytes);
    }
    bool close(QString& error) {
        flush();
        if (::close(m_fd) != 0 && m_error.isEmpty())
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        error = m_error;
        return m_error.isEmpty();
    }

private:
    static constexpr size_t kBuffer = 64 * 1024;
    void flush() {
        writeOut(m_buffer);
        m_buffer.clear();
    }
    void writeOut(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size() && m_error.isEmpty()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_error = QString::fromLocal8Bit(std::strerror(errno));
            else
                done += size_t(n);
        }
    }
    int m_fd = -1;
    std::string m_buffer;
    QString m_error;
};

// Walks the lines as the program splits them (CR LF, a lone CR or LF), one ahead, without a
// copy: each line is a view into the text.
class Lines {
public:
    explicit Lines(std::string_view text)
        : m_text(text) {}
    bool next(std::string_view& line, bool& crlf) {
        if (m_at >= m_text.size())
            return false;
        size_t end = m_at;
        while (end < m_text.size() && m_text[end] != '\r' && m_text[end] != '\n')
            ++end;
        line = m_text.substr(m_at, end - m_at);
        crlf = end + 1 < m_text.size() && m_text[end] == '\r' && m_text[end + 1] == '\n';
        m_at = end + (crlf ? 2 : end < m_text.size() ? 1 : 0);
        return true;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// What --fix makes of one line: the marker that replaces it, when it is one to replace. The
// state follows the lines: a picture's name line is never a marker, nothing after the key
// marker is touched.
class MarkerRepair {
public:
    // Returns the guess for line i (with next the line after it), or none; certain tells
    // whether it is replaced.
    std::optional<MarkerGuess> look(size_t i, std::string_view line, std::string_view next) {
        if (i == 0 || m_done)
            return std::nullopt;
        if (m_afterPicture) {
            m_afterPicture = false;
            return std::nullopt;
        }
        if (isMarkerLine(line)) {
            m_afterPicture = line == quiz::kPictureMarker;
            m_done = line == quiz::kKeyMarker;
            return std::nullopt;
        }
        std::optional<MarkerGuess> guess = guessMarker(line, next);
        if (guess && guess->certain) {
            m_afterPicture = guess->marker == quiz::kPictureMarker;
            m_done = guess->marker == quiz::kKeyMarker;
        }
        return guess;
    }

private:
    bool m_afterPicture = false;
    bool m_done = false;
};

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

    // The encoding first: every later step reads Windows-1251. A single-byte code page is
    // turned in place, a piece at a time, so a large file costs no second copy.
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
            if (guess.encoding == platform::ForeignEncoding::Koi8R ||
                guess.encoding == platform::ForeignEncoding::Cp866) {
                constexpr size_t kPiece = 64 * 1024;
                for (size_t at = 0; at < bytes.size(); at += kPiece) {
                    size_t lost = 0;
                    const std::string piece = platform::toCp1251From(
                        guess, std::string_view(bytes).substr(at, kPiece), &lost);
                    bytes.replace(at, piece.size(), piece);
                    replaced += lost;
                }
            } else {
                std::string converted = platform::toCp1251From(guess, bytes, &replaced);
                bytes.swap(converted);
            }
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
    const qsizetype encodingLines = out.size();

    // First pass: what would change, said line by line (at most kMaxShown lines of it).
    constexpr int kMaxShown = 200;
    int changes = 0, shownChanges = 0;
    bool otherEnds = false;
    {
        Lines lines(bytes);
        MarkerRepair repair;
        std::string_view line, next;
        bool crlf = false, nextCrlf = false;
        bool have = lines.next(line, crlf);
        for (size_t i = 0; have; ++i) {
            const bool haveNext = lines.next(next, nextCrlf);
            otherEnds = otherEnds || !crlf; // a lone CR or LF, or no end after the last line
            const std::optional<MarkerGuess> guess =
                repair.look(i, line, haveNext ? next : std::string_view());
            if (guess) {
                const QString where = name + QLatin1Char(':') + QString::number(i + 1);
                if (!guess->certain)
                    outcome.leftForAuthor = true;
                else
                    ++changes;
                if (++shownChanges <= kMaxShown)
                    out << (guess->certain
                                ? where + QStringLiteral(": %1 → %2 (%3)")
                                              .arg(shown(line), shown(guess->marker),
                                                   guess->faults.join(QStringLiteral(", ")))
                                : where + QStringLiteral(": не исправлено, решите сами: %1 (%2)")
                                              .arg(shown(line),
                                                   guess->faults.join(QStringLiteral(", "))));
            }
            line = next;
            crlf = nextCrlf;
            have = haveNext;
        }
    }
    if (shownChanges > kMaxShown)
        out << name + QStringLiteral(": и ещё строк: %1").arg(shownChanges - kMaxShown);
    if (otherEnds)
        out.insert(encodingLines, name + QStringLiteral(": концы строк → CR LF"));
    if (changes == 0 && !otherEnds && encodingLines == 0) {
        out << name + QStringLiteral(": исправлять нечего, копия не записана");
        outcome.report = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        return outcome;
    }

    // Second pass: the copy, the same decisions made again line by line.
    const std::string target = fixedName(nativePath);
    const QString targetShown = visible(platform::displayFileName(target));
    CopyWriter copy;
    bool written = copy.open(target, error);
    if (written) {
        Lines lines(bytes);
        MarkerRepair repair;
        std::string_view line, next;
        bool crlf = false, nextCrlf = false;
        bool have = lines.next(line, crlf);
        for (size_t i = 0; have; ++i) {
            const bool haveNext = lines.next(next, nextCrlf);
            const std::optional<MarkerGuess> guess =
                repair.look(i, line, haveNext ? next : std::string_view());
            copy.put(guess && guess->certain ? guess->marker : line);
            copy.put("\r\n");
            line = next;
            crlf = nextCrlf;
            have = haveNext;
        }
        written = copy.close(error);
    }
    if (!written) {
        outcome.failed = true;
        out << targetShown + QStringLiteral(": ошибка: копия не записана: ") + error;
    } else {
        out << QStringLiteral("записано: %1 (исходный файл не изменён)").arg(targetShown);
    }
    outcome.report = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return outcome;
}

} // namespace check
