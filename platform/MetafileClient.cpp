/*
 * Draws one metafile by running the helper once and blocking until it ends: the arguments carry
 * format and size, standard input the metafile, standard output the PNG. A failure at any step
 * gives a null image.
 */
#include "platform/MetafileClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace platform {

QImage renderMetafile(const QByteArray& bytes, const QByteArray& format, QSize size) {
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    // Discarded, so the helper's messages can neither fill a pipe nor mix with the PNG.
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(metafileHelperPath(), {QString::fromLatin1(format), QString::number(size.width()),
                                        QString::number(size.height())});
    if (!helper.waitForStarted(kMetafileTimeoutMs))
        return {};

    // Feed stdin and drain stdout together: a large answer must not stall the helper on a full
    // pipe while we are still writing.
    helper.write(bytes);
    // The helper sees the end of its input once the queued bytes are written.
    helper.closeWriteChannel();
    QByteArray png;
    QDeadlineTimer deadline(kMetafileTimeoutMs);
    while (helper.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // At least 1 ms, because a negative timeout would wait without end.
        helper.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        png += helper.readAllStandardOutput();
    }
    if (helper.state() != QProcess::NotRunning) {
        helper.kill();
        helper.waitForFinished(1000);
        return {};
    }
    // Takes what arrived between the last read and the exit.
    png += helper.readAllStandardOutput();
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0 || png.isEmpty())
        return {};

    QImage image;
    if (!image.loadFromData(png, "PNG") || image.size() != size)
        return {};
    return image;
}

} // namespace platform
