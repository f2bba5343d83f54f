#include "journal/FolderDestination.h"

#include "journal/Identity.h"
#include "journal/LockedFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace journal {
namespace {

// How many of the first lines the file already ends with: a sending cut short after its append
// and before the spool let go of the lines (the program killed, the power gone) is not
// appended twice. A torn last piece (killed in the middle of the append) is passed over: the
// lines before it count, and it stays a broken line of its own that readers skip.
size_t alreadyAtTheEnd(const QByteArray& tail, const std::vector<QByteArray>& lines) {
    const qsizetype lastEnd = tail.lastIndexOf('\n');
    if (lastEnd < 0)
        return 0;
    const QByteArrayView whole(tail.constData(), lastEnd + 1);
    const qsizetype lastStart = lastEnd == 0 ? 0 : tail.lastIndexOf('\n', lastEnd - 1) + 1;
    const QByteArrayView lastLine(tail.constData() + lastStart, lastEnd - lastStart);
    for (size_t k = lines.size(); k > 0; --k) {
        if (lines[k - 1] != lastLine)
            continue;
        QByteArray expected;
        for (size_t i = 0; i < k; ++i)
            expected += lines[i] + '\n';
        if (whole.endsWith(expected))
            return k;
    }
    return 0;
}

} // namespace

FolderDestination::FolderDestination(QString folder, QString host, QString user, bool makeParents)
    : m_folder(std::move(folder))
    , m_host(std::move(host))
    , m_user(std::move(user))
    , m_makeParents(makeParents) {}

QString FolderDestination::describe() const {
    return QStringLiteral("папка %1, файл %2").arg(m_folder, fileName());
}

QString FolderDestination::fileName() const {
    return fileNamePart(m_host + u'-' + m_user) + QStringLiteral(".jsonl");
}

QString FolderDestination::spoolName() const {
    // The host is part of it: machines whose homes share one network folder keep their spools
    // apart, as their journal files are.
    const QByteArray folderHash =
        QCryptographicHash::hash(QFile::encodeName(m_folder), QCryptographicHash::Sha256)
            .toHex()
            .left(12);
    QString name = QStringLiteral("folder-") + fileNamePart(m_host + u'-' + m_user) + u'-' +
                   QString::fromLatin1(folderHash);
    name.replace(u'.', u'_');
    return name;
}

bool FolderDestination::deliver(const std::vector<QByteArray>& lines, QString& error) {
    if (lines.empty())
        return true;
    if (!makeFolder(m_folder, 0700, m_makeParents, error))
        return false;
    // In a set-group-id folder (the shared folder's recipe) the file is readable by the folder's
    // group, the teachers; elsewhere by its owner only.
    struct stat folderInfo {};
    const bool shared = ::stat(QFile::encodeName(m_folder).constData(), &folderInfo) == 0 &&
                        (folderInfo.st_mode & S_ISGID);
    const QString path = m_folder + u'/' + fileName();
    const Fd fd = openLocked(path, shared ? 0640 : 0600, error);
    if (!fd.valid())
        return false;
    // Enough of the end to hold the batch once more and a torn piece after it.
    qsizetype batchBytes = 4096;
    for (const QByteArray& line : lines)
        batchBytes += 2 * (line.size() + 1);
    QByteArray content;
    if (!readTail(fd.get(), path, batchBytes, content, error))
        return false;
    QByteArray bytes;
    for (size_t i = alreadyAtTheEnd(content, lines); i < lines.size(); ++i)
        bytes += lines[i] + '\n';
    if (bytes.isEmpty())
        return true;
    return appendDurably(fd.get(), path, bytes, error);
}

} // namespace journal
