#include "graphics/MetafileHelper.h"

#include "graphics/MetafileClient.h"
#include "graphics/MetafileProtocol.h"
#include "platform/HandlerHold.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::metafile_helper {

namespace {

namespace protocol = metafile_protocol;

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
    // No handler of any window runs meanwhile, whatever starts it (a screen reader's action,
    // another window's timer): the handler that waits is the only one.
    const HandlerHold hold;
    step();
    if (outcome == Outcome::Pending)
        loop.exec();
    return outcome;
}

// Pictures asked for while the windows paint during a wait are waited for quietly: one loop of
// events at a time.
bool& paintingNow() {
    static bool painting = false;
    return painting;
}

struct Painting {
    Painting() { paintingNow() = true; }
    ~Painting() { paintingNow() = false; }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
};

bool mayPaint() {
    return !paintingNow() && qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// The part of a wait that is spent without the event loop.
QDeadlineTimer quietPart(const QDeadlineTimer& deadline) {
    return QDeadlineTimer(std::min(left(deadline), kQuietWaitMs));
}

} // namespace

void Descriptor::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// The name of a killed helper's process object until its end is seen.
constexpr const char* kKilledHelperName = "kelto-killed-helper";

// While a process of the group lives its number is given to no one else; once none does, the
// number comes round again only after every other process number has been used.
void Helper::killGroup() {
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
    dying->setObjectName(QString::fromLatin1(kKilledHelperName));
    QObject::connect(dying, &QProcess::finished, dying, &QObject::deleteLater);
}

void reapKilledHelpers() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QList<QProcess*> killed = app->findChildren<QProcess*>(
        QString::fromLatin1(kKilledHelperName), Qt::FindDirectChildrenOnly);
    for (QProcess* process : killed) {
        process->waitForFinished(1000);
        delete process;
    }
}

Helper startHelper(const QString& program, bool ahead) {
    Helper helper;
    helper.program = program;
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

Outcome exchange(Helper& helper, const QByteArray& request, QByteArray& answer, qint64 bound) {
    const QDeadlineTimer deadline(kMetafileTimeoutMs);
    QProcess& process = *helper.process;
    process.write(request);
    process.closeWriteChannel(); // once the request is written
    const bool paint = mayPaint();
    Outcome outcome = waitQuietly(helper, answer, bound, paint ? quietPart(deadline) : deadline);
    if (outcome == Outcome::Pending && paint) {
        const Painting painting;
        outcome = waitPainting(helper, answer, bound, deadline);
    }
    return outcome == Outcome::Pending ? Outcome::OutOfTime : outcome;
}

PendingAnswer::PendingAnswer(Helper helper, const QByteArray& request, qint64 bound)
    : m_helper(std::move(helper))
    , m_bound(bound)
    , m_deadline(kMetafileTimeoutMs) {
    if (m_helper.group <= 0) {
        finish(Outcome::OutOfTime); // never started: no answer will come
        return;
    }
    QProcess& process = *m_helper.process;
    process.write(request); // written from the event loop as the helper reads it
    process.closeWriteChannel();
    m_readable =
        std::make_unique<QSocketNotifier>(qintptr(m_helper.output.get()), QSocketNotifier::Read);
    QObject::connect(m_readable.get(), &QSocketNotifier::activated, m_readable.get(),
                     [this] { step(); });
    // A helper that ended while a process of its own still holds the output: the group goes,
    // and with it the output. Only the kill here: the end is read from the output.
    m_helperEnd = QObject::connect(&process, &QProcess::finished, m_readable.get(), [this] {
        if (m_helper.group > 0)
            ::kill(-m_helper.group, SIGKILL);
    });
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_limit, &QTimer::timeout, &m_limit, [this] {
        step();
        if (m_outcome == Outcome::Pending) // woken a moment early
            m_limit.start(std::max(1, left(m_deadline)));
    });
    m_limit.start(std::max(1, left(m_deadline)));
}

PendingAnswer::~PendingAnswer() {
    if (m_outcome == Outcome::Pending)
        finish(Outcome::OutOfTime);
}

void PendingAnswer::step() {
    if (m_outcome != Outcome::Pending)
        return;
    Outcome outcome = readAvailable(m_helper, m_answer, m_bound);
    if (outcome == Outcome::Pending && m_deadline.hasExpired())
        outcome = Outcome::OutOfTime;
    if (outcome != Outcome::Pending)
        finish(outcome);
}

void PendingAnswer::finish(Outcome outcome) {
    m_outcome = outcome;
    // A helper seen to fail has no answer, whatever it wrote.
    const QProcess* process = m_helper.process.get();
    m_failed = process && process->state() == QProcess::NotRunning &&
               (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0);
    QObject::disconnect(m_helperEnd);
    if (m_readable)
        m_readable->setEnabled(false); // it may be the notifier that called: deleted later
    m_limit.stop();
    m_helper.killGroup();
    if (m_whenOver)
        std::exchange(m_whenOver, {})();
    if (m_waiting)
        m_waiting->quit();
}

Outcome PendingAnswer::wait() {
    if (m_outcome != Outcome::Pending)
        return m_outcome;
    const bool paint = mayPaint();
    const Outcome quiet =
        waitQuietly(m_helper, m_answer, m_bound, paint ? quietPart(m_deadline) : m_deadline);
    if (quiet != Outcome::Pending || !paint) {
        finish(quiet == Outcome::Pending ? Outcome::OutOfTime : quiet);
        return m_outcome;
    }
    const Painting painting;
    QEventLoop loop;
    m_waiting = &loop;
    // The output and the limit end the wait through step(); the helper's end is looked at as
    // often as during any other wait.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [this] {
        if (m_outcome == Outcome::Pending)
            killOrphans(m_helper);
        step();
    });
    tick.start(20);
    {
        const InputDropper dropper;
        const HandlerHold hold;
        step();
        if (m_outcome == Outcome::Pending)
            loop.exec();
    }
    m_waiting = nullptr;
    return m_outcome;
}

} // namespace platform::metafile_helper
