#include "platform/MetafileClient.h"

#include "platform/MetafileProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>

namespace platform {

namespace {

namespace protocol = metafile_protocol;

QString& helperOverride() {
    static QString path;
    return path;
}

// One started helper. Its process leads a group of its own, so that whatever it starts is
// killed with it.
struct Helper {
    std::unique_ptr<QProcess> process;
    QString program;
    pid_t group = 0;

    // Everything left of the group, the helper included. While a process of the group lives
    // its number is given to no one else; once none does, the number comes round again only
    // after every other process number has been used.
    void killGroup() {
        if (group > 0)
            ::kill(-group, SIGKILL);
        group = 0;
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
};

Helper startHelper(bool ahead) {
    Helper helper;
    helper.program = metafileHelperPath();
    helper.process = std::make_unique<QProcess>();
    QProcess& process = *helper.process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    // In the child, before the helper runs: a group of its own, and an end with the program's.
    process.setChildProcessModifier([] {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    QStringList arguments;
    if (ahead)
        arguments << QString::fromLatin1(protocol::kAheadArgument);
    process.start(helper.program, arguments);
    if (process.waitForStarted(kMetafileTimeoutMs))
        helper.group = pid_t(process.processId());
    return helper;
}

// The helper kept ready, and whether one is to be kept.
struct Spare {
    bool wanted = false;
    Helper helper;
};

Spare& spare() {
    static Spare s;
    return s;
}

void discardSpare() {
    spare().helper.killGroup();
    spare().helper = Helper();
}

void startSpare() {
    discardSpare();
    spare().helper = startHelper(true);
}

// The ready helper when there is one, of the program that is asked for and still waiting;
// otherwise one started now.
Helper takeHelper() {
    Helper taken = std::move(spare().helper);
    spare().helper = Helper();
    if (taken.process && taken.process->state() == QProcess::Running &&
        taken.program == metafileHelperPath())
        return taken;
    taken.killGroup();
    return startHelper(false);
}

enum class Outcome { Ended, OutOfTime, TooMuch };

// Reads the answer until the helper ends, its time is up, or it has said more than a picture
// of the asked size can be.
Outcome awaitAnswer(QProcess& helper, QByteArray& answer, qint64 bound) {
    const QDeadlineTimer deadline(kMetafileTimeoutMs);
    while (helper.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return Outcome::OutOfTime;
        const int left = int(std::max<qint64>(1, deadline.remainingTime()));
        // False at once when the helper has closed its output: then only its end can follow.
        if (!helper.waitForReadyRead(left) && helper.state() != QProcess::NotRunning)
            helper.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())));
        answer += helper.readAllStandardOutput();
        if (answer.size() > bound)
            return Outcome::TooMuch;
    }
    answer += helper.readAllStandardOutput();
    return answer.size() > bound ? Outcome::TooMuch : Outcome::Ended;
}

bool validRequest(const QByteArray& bytes, const QByteArray& format, QSize size) {
    return (format == "wmf" || format == "emf") && size.width() >= 1 && size.height() >= 1 &&
           size.width() <= protocol::kMaxSide && size.height() <= protocol::kMaxSide &&
           std::size_t(bytes.size()) <= protocol::kMaxInputBytes;
}

// Starts the ready helper on the first paint of the watched window, then goes.
class FirstPaintStart : public QObject {
public:
    explicit FirstPaintStart(QObject* window)
        : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After this paint has reached the screen.
            QTimer::singleShot(0, watched, [] { prepareMetafileHelper(); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void setMetafileHelperPath(const QString& path) {
    helperOverride() = path;
}

QString metafileHelperPath() {
    if (!helperOverride().isEmpty())
        return helperOverride();
    // Tools without an application object (kelto-check) find it beside their executable too.
    const QString dir = QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir(dir).filePath(QStringLiteral("kelto-metafile"));
}

void prepareMetafileHelper() {
    if (!QCoreApplication::instance())
        return;
    if (!spare().wanted) {
        spare().wanted = true;
        // The ready helper goes with the application, not after it.
        qAddPostRoutine(discardSpare);
    }
    if (!spare().helper.process)
        startSpare();
}

void prepareMetafileHelperAfterFirstPaint(QObject* window) {
    if (window)
        new FirstPaintStart(window);
}

QImage renderMetafile(const QByteArray& bytes, const QByteArray& format, QSize size) {
    if (!validRequest(bytes, format, size))
        return {};
    Helper helper = takeHelper();
    QByteArray answer;
    Outcome outcome = Outcome::OutOfTime;
    if (helper.group > 0) {
        QProcess& process = *helper.process;
        // The request goes while the answer is read: a large answer must not stall the helper
        // on a full pipe while we are still writing.
        process.write(QByteArray(protocol::kMagic) + ' ' + format + ' ' +
                      QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height()) +
                      ' ' + QByteArray::number(bytes.size()) + '\n');
        process.write(bytes);
        process.closeWriteChannel();
        outcome = awaitAnswer(process, answer,
                              qint64(protocol::maxPngBytes(size.width(), size.height())));
    }
    const bool ended = outcome == Outcome::Ended &&
                       helper.process->exitStatus() == QProcess::NormalExit &&
                       helper.process->exitCode() == 0;
    helper.killGroup();
    if (spare().wanted)
        startSpare();
    if (!ended || answer.isEmpty())
        return {};

    QImage image;
    if (!image.loadFromData(answer, "PNG") || image.size() != size)
        return {};
    return image;
}

} // namespace platform
