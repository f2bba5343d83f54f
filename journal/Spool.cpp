/*
 * Holds records in a file until a sender has delivered them. append() adds to the end, take()
 * reads what waits without removing it, and remove() cuts off the bytes that take() counted, so a
 * program that stops between the two leaves the records in place. These three work under the short
 * .lock; the sending role is a separate lock on .send, so a long sending does not hold up
 * append(). The status file is read and written under neither.
 */
#include "journal/Spool.h"

#include "journal/LockedFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace journal {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// A line that a reader would take: one JSON object.
bool wholeRecord(const QByteArray& line) {
    // An array, a bare value or an empty line is no object, and a line cut short does not parse.
    QJsonParseError parse{};
    return QJsonDocument::fromJson(line, &parse).isObject() &&
           parse.error == QJsonParseError::NoError;
}

} // namespace

QString defaultSpoolFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules say to ignore a relative path; it would make the spool depend on the folder
    // the program was started in.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kelto/spool");
}

Spool::Spool(QString folder, QString name)
    : m_folder(std::move(folder))
    , m_name(std::move(name)) {}

QString Spool::filePath() const {
    return m_folder + u'/' + m_name + QStringLiteral(".jsonl");
}

bool Spool::append(const std::vector<QByteArray>& lines, QString& error) {
    if (!makeFolder(m_folder, kFolderMode, true, error))
        return false;
    // Changes of the spool wait for each other through the lock file, which, unlike the spool
    // file, is never replaced.
    const Fd lock =
        openLocked(m_folder + u'/' + m_name + QStringLiteral(".lock"), kFileMode, error);
    if (!lock.valid())
        return false;
    const QString path = filePath();
    // Opened only with the lock held: remove() can delete or replace the file, and a descriptor
    // opened earlier could still point to the old one, taking the new records with it.
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC,
                 kFileMode));
    if (!fd.valid()) {
        error = QStringLiteral("не удалось открыть %1: %2").arg(path, systemReason(errno));
        return false;
    }
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + '\n';
    return appendDurably(fd.get(), path, bytes, error);
}

bool Spool::take(Batch& batch, QString& error) const {
    batch = {};
    QFile probe(filePath());
    if (!probe.exists())
        return true;
    const Fd lock =
        openLocked(m_folder + u'/' + m_name + QStringLiteral(".lock"), kFileMode, error);
    if (!lock.valid())
        return false;
    Fd fd(::open(QFile::encodeName(filePath()).constData(), O_RDONLY | O_CLOEXEC));
    // remove() may have deleted the file between the check above and the lock; that is an empty
    // batch, not a failure.
    if (!fd.valid())
        return errno == ENOENT;
    QByteArray content;
    if (!readWhole(fd.get(), filePath(), content, error))
        return false;
    // Under the lock every append is complete: a last piece without its line end was torn.
    batch.bytes = content.size();
    // With {"a":1}, its line end and a torn {"b" the content is 8 + 4 = 12 bytes: one line is
    // taken but bytes is 12, so remove() drops the torn piece too.
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        const QByteArray line = content.mid(start, end - start);
        if (wholeRecord(line))
            batch.lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// The count is right only while nobody else removes: appends leave the first bytes as they were, a
// second removal would shift them. So the sending role has to be held from take() to here.
bool Spool::remove(qsizetype bytes, QString& error) {
    const Fd lock =
        openLocked(m_folder + u'/' + m_name + QStringLiteral(".lock"), kFileMode, error);
    if (!lock.valid())
        return false;
    Fd fd(::open(QFile::encodeName(filePath()).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return true;
    QByteArray content;
    if (!readWhole(fd.get(), filePath(), content, error))
        return false;
    // After a batch of 12 bytes and an append of 8 meanwhile, the last 8 of the 20 bytes stay.
    const QByteArray rest = content.mid(bytes);
    if (rest.isEmpty()) {
        if (::unlink(QFile::encodeName(filePath()).constData()) != 0 && errno != ENOENT) {
            error =
                QStringLiteral("не удалось удалить %1: %2").arg(filePath(), systemReason(errno));
            return false;
        }
        return true;
    }
    return replaceDurably(filePath(), rest, kFileMode, error);
}

int Spool::waiting() const {
    Batch batch;
    QString error;
    if (!take(batch, error))
        return 0;
    return int(batch.lines.size());
}

Spool::SendRole::~SendRole() {
    // Closing the descriptor gives up the lock; a moved-from guard holds -1 and closes nothing.
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<Spool::SendRole> Spool::trySend(QString& error) const {
    if (!makeFolder(m_folder, kFolderMode, true, error))
        return std::nullopt;
    const QString path = m_folder + u'/' + m_name + QStringLiteral(".send");
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode));
    if (!fd.valid()) {
        error = QStringLiteral("не удалось открыть %1: %2").arg(path, systemReason(errno));
        return std::nullopt;
    }
    // Does not wait: when another program has the role, the result is empty and error stays
    // untouched, unlike after a failed open.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    return std::optional<SendRole>(std::in_place, fd.release());
}

// The .send file stays after a sending, so only the lock on it tells anything. The probe asks for
// a shared lock, so that two probes do not take each other for a sender, and closing fd on return
// drops it.
bool Spool::sendingNow() const {
    const QString path = m_folder + u'/' + m_name + QStringLiteral(".send");
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0)
        return false;
    return errno == EWOULDBLOCK;
}

SpoolStatus Spool::status() const {
    QFile file(m_folder + u'/' + m_name + QStringLiteral(".status"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    return SpoolStatus{object.value(QStringLiteral("destination")).toString(),
                       object.value(QStringLiteral("sendingSince")).toString(),
                       object.value(QStringLiteral("lastError")).toString(),
                       object.value(QStringLiteral("errorTime")).toString()};
}

void Spool::writeStatus(const SpoolStatus& status) const {
    QString error;
    if (!makeFolder(m_folder, kFolderMode, true, error))
        return;
    const QJsonObject object{{QStringLiteral("destination"), status.destination},
                             {QStringLiteral("sendingSince"), status.sendingSince},
                             {QStringLiteral("lastError"), status.lastError},
                             {QStringLiteral("errorTime"), status.errorTime}};
    // Written in place, with one write: a reader that comes in the middle of it reads no status,
    // which costs nothing but a status line.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    Fd fd(
        ::open(QFile::encodeName(m_folder + u'/' + m_name + QStringLiteral(".status")).constData(),
               O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode));
    if (!fd.valid())
        return;
    // Shortened only after the whole text is written: when 80 bytes replace 120, the 40 old ones
    // left behind would spoil the JSON.
    if (::pwrite(fd.get(), text.constData(), size_t(text.size()), 0) == ssize_t(text.size()) &&
        ::ftruncate(fd.get(), text.size()) != 0)
        return; // a longer old status's end stays: readers take no status from it
}

std::vector<QString> Spool::namesIn(const QString& folder) {
    std::vector<QString> names;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    // The ending .jsonl has six characters: lab.jsonl gives lab.
    for (const QString& file : files)
        names.push_back(file.chopped(6));
    return names;
}

} // namespace journal
