#include "platform/MetafileClient.h"

#include "platform/MetafileProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

namespace protocol = metafile_protocol;

QString& helperOverride() {
    static QString path;
    return path;
}

// A descriptor that is closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }
    ~Descriptor() { reset(); }
    int get() const { return m_fd; }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// One started helper. Its process leads a group of its own, so that whatever it starts is
// killed with it. Its output is a pipe of our own rather than the process object's: the end of
// the output ends the answer, and the process object would tell that only with the process's
// own end.
struct Helper {
    std::unique_ptr<QProcess> process;
    QString program;
    pid_t group = 0;
    Descriptor output;

    // Everything left of the group, the helper included. While a process of the group lives
    // its number is given to no one else; once none does, the number comes round again only
    // after every other process number has been used.
    void killGroup() {
        if (group > 0)
            ::kill(-group, SIGKILL);
        group = 0;
        if (!process || process->state() == QProcess::NotRunning)
            return;
        process->kill();
        if (!QCoreApplication::instance()) {
            process->waitForFinished(1000);
            return;
        }
        // Taken down by the system meanwhile: waited for, and deleted, once it is gone.
        QProcess* dying = process.release();
        dying->setParent(QCoreApplication::instance());
        QObject::connect(dying, &QProcess::finished, dying, &QObject::deleteLater);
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
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return helper;
    helper.output = Descriptor(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);
    // In the child, before the helper runs: the answer's pipe as its output, a group of its own,
    // and an end with the program's.
    const int fd = writeEnd.get();
    process.setChildProcessModifier([fd] {
        dup2(fd, STDOUT_FILENO); // the copy stays open across the exec
        fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) & ~O_NONBLOCK);
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    QStringList arguments;
    if (ahead)
        arguments << QString::fromLatin1(protocol::kAheadArgument);
    process.start(helper.program, arguments);
    writeEnd.reset(); // the helper's alone now: its end is the end of the output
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

// The next ready helper is started a little after a picture: not while the question that shows
// the picture is being painted, and long before a learner can answer it.
constexpr int kSpareDelayMs = 50;

void startSpareSoon() {
    QTimer::singleShot(kSpareDelayMs, QCoreApplication::instance(), [] {
        if (spare().wanted && !spare().helper.process)
            startSpare();
    });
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
    // Wanted but not yet there (pictures in quick succession): one started now, the same way.
    return startHelper(spare().wanted);
}

enum class Outcome { Ended, OutOfTime, TooMuch, Pending };

// How long the answer is waited for without the event loop: a ready helper draws in a few
// milliseconds, a helper started for the picture in about a tenth of a second, both too short
// for anyone to notice. Beyond it the windows go on painting while the wait goes on.
constexpr int kQuietWaitMs = 150;

int left(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// Takes what the helper has written so far.
Outcome readAvailable(Helper& helper, QByteArray& answer, qint64 bound) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(helper.output.get(), chunk, sizeof chunk);
        if (n > 0) {
            answer.append(chunk, n);
            if (answer.size() > bound)
                return Outcome::TooMuch;
            continue;
        }
        if (n == 0)
            return Outcome::Ended;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? Outcome::Pending : Outcome::Ended;
    }
}

// A helper that ended while a process of its own still holds the output: the group goes, and
// with it the output.
void killOrphans(Helper& helper) {
    QProcess& process = *helper.process;
    if ((process.state() == QProcess::NotRunning || process.waitForFinished(0)) && helper.group > 0)
        ::kill(-helper.group, SIGKILL);
}

// Waits on this thread alone until the answer is whole or `until`. The helper reads the whole
// request before it writes, so the request goes first.
Outcome waitQuietly(Helper& helper, QByteArray& answer, qint64 bound, const QDeadlineTimer& until) {
    QProcess& process = *helper.process;
    while (process.bytesToWrite() > 0 && !until.hasExpired())
        if (!process.waitForBytesWritten(std::max(1, left(until))))
            break; // the helper is gone or does not read: its output tells the rest
    for (;;) {
        const Outcome outcome = readAvailable(helper, answer, bound);
        if (outcome != Outcome::Pending || until.hasExpired())
            return outcome;
        killOrphans(helper);
        pollfd ready{helper.output.get(), POLLIN, 0};
        ::poll(&ready, 1, std::min(left(until), 20));
    }
}

// Drops what the learner does while the windows paint during a wait: nothing can be pressed
// or answered on a screen that is not yet whole. (Held back instead, a press would land on the
// finished screen, where something else may stand.)
class InputDropper : public QObject {
public:
    InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

// Waits with the event loop running, until the answer is whole or the deadline: the windows
// repaint, the clock goes on, the learner's input is dropped.
Outcome waitPainting(Helper& helper, QByteArray& answer, qint64 bound,
                     const QDeadlineTimer& deadline) {
    QEventLoop loop;
    Outcome outcome = Outcome::Pending;
    const auto step = [&] {
        if (outcome == Outcome::Pending)
            outcome = readAvailable(helper, answer, bound);
        if (outcome == Outcome::Pending && deadline.hasExpired())
            outcome = Outcome::OutOfTime;
        if (outcome != Outcome::Pending)
            loop.quit();
    };
    QSocketNotifier readable(qintptr(helper.output.get()), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, step);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        killOrphans(helper);
        step();
    });
    tick.start(20);
    const InputDropper dropper;
    step();
    if (outcome == Outcome::Pending)
        loop.exec();
    return outcome;
}

// Sends the request and reads the answer until the helper's output ends, its time is up, or it
// has said more than the answer can be. The helper's own end is not waited for: taking a process
// down costs more than drawing a picture, and the whole group is killed right after.
Outcome exchange(Helper& helper, const QByteArray& request, QByteArray& answer, qint64 bound) {
    // Pictures asked for while the windows paint during a wait are waited for quietly: one
    // loop of events at a time.
    static bool painting = false;
    const QDeadlineTimer deadline(kMetafileTimeoutMs);
    QProcess& process = *helper.process;
    process.write(request);
    process.closeWriteChannel(); // once the request is written
    const bool mayPaint = !painting && qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    Outcome outcome =
        waitQuietly(helper, answer, bound,
                    mayPaint ? QDeadlineTimer(std::min(left(deadline), kQuietWaitMs)) : deadline);
    if (outcome == Outcome::Pending && mayPaint) {
        painting = true;
        outcome = waitPainting(helper, answer, bound, deadline);
        painting = false;
    }
    return outcome == Outcome::Pending ? Outcome::OutOfTime : outcome;
}

// The answer as an image: exactly the size's pixels, each with no colour above its alpha (the
// painter's blending relies on that; anything else from the helper is clamped).
QImage pixelsOf(const QByteArray& answer, QSize size) {
    if (std::uint64_t(answer.size()) != protocol::answerBytes(size.width(), size.height()))
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.sizeInBytes() != answer.size())
        return {};
    const auto* from = reinterpret_cast<const QRgb*>(answer.constData());
    auto* to = reinterpret_cast<QRgb*>(image.bits());
    for (qsizetype i = 0, n = answer.size() / 4; i < n; ++i) {
        const QRgb p = from[i];
        const int a = qAlpha(p);
        to[i] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
    }
    return image;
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
        const QByteArray request = QByteArray(protocol::kMagic) + ' ' + format + ' ' +
                                   QByteArray::number(size.width()) + ' ' +
                                   QByteArray::number(size.height()) + ' ' +
                                   QByteArray::number(bytes.size()) + '\n' + bytes;
        outcome = exchange(helper, request, answer,
                           qint64(protocol::answerBytes(size.width(), size.height())));
    }
    // A helper seen to fail has no answer, whatever it wrote.
    const bool failed =
        helper.process->state() == QProcess::NotRunning &&
        (helper.process->exitStatus() != QProcess::NormalExit || helper.process->exitCode() != 0);
    helper.killGroup();
    if (spare().wanted)
        startSpareSoon();
    if (outcome != Outcome::Ended || failed)
        return {};
    return pixelsOf(answer, size);
}

} // namespace platform
