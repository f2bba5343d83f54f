#pragma once
// The metafile helper as a process, for the metafile client: started with a pipe of its own
// for the answer and in a process group of its own, asked for one picture, and killed with
// everything it started.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <utility>

class QEventLoop;
class QSocketNotifier;

namespace platform::metafile_helper {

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
    void reset();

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
    pid_t group = 0; // 0 when it could not be started
    Descriptor output;

    // Everything left of the group, the helper included.
    void killGroup();
};

// Waits for every helper killed before whose end the event loop has not yet seen, and deletes
// its process object: at the program's end, so that no process object is destroyed while its
// process still runs (Qt warns of that on standard error). A killed helper ends at once.
void reapKilledHelpers();

// Starts the program; with `ahead`, it makes its fonts ready before it reads its request.
Helper startHelper(const QString& program, bool ahead);

enum class Outcome { Ended, OutOfTime, TooMuch, Pending };

// Sends the request and reads the answer until the helper's output ends (Ended), its time is
// up (OutOfTime), or it has said more than bound bytes (TooMuch). The helper's own end is not
// waited for: taking a process down costs more than drawing a picture, and the caller kills
// the group right after. The wait does not freeze the windows for long: past a short quiet
// wait they go on painting, the learner's input dropped and every handler held
// (HandlerHold.h).
Outcome exchange(Helper& helper, const QByteArray& request, QByteArray& answer, qint64 bound);

// A picture asked of a helper before anyone waits for it: the request goes at once, and the
// answer is read from the event loop as it comes while the program goes on. The helper's group
// is killed as soon as the answer is whole, at the helper's limit (kMetafileTimeoutMs after the
// request, whether anyone waits by then or not), or with this object. Needs the application
// object.
class PendingAnswer {
public:
    PendingAnswer(Helper helper, const QByteArray& request, qint64 bound);
    ~PendingAnswer();
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    // An answer not yet whole is waited for as exchange() waits for one: quietly for a moment,
    // then with the windows painting, the learner's input dropped and every handler held, up to
    // the helper's limit. Ended, OutOfTime or TooMuch.
    Outcome wait();
    // Pending until the answer is over.
    Outcome outcome() const { return m_outcome; }
    // Whether the helper was seen to fail (a crash, an exit status but 0) when its answer ended.
    bool failed() const { return m_failed; }
    QByteArray takeAnswer() { return std::exchange(m_answer, {}); }
    // Runs action once the answer is over, its helper killed: from the event loop, from wait(),
    // or when this goes first.
    void whenOver(std::function<void()> action) { m_whenOver = std::move(action); }

private:
    // Takes what the helper has written; ends the exchange when the answer is over.
    void step();
    void finish(Outcome outcome);

    Helper m_helper;
    QByteArray m_answer;
    qint64 m_bound = 0;
    QDeadlineTimer m_deadline;
    Outcome m_outcome = Outcome::Pending;
    bool m_failed = false;
    QEventLoop* m_waiting = nullptr;
    // Destroyed before the helper, whose output they watch.
    std::unique_ptr<QSocketNotifier> m_readable;
    QTimer m_limit;
    QMetaObject::Connection m_helperEnd;
    std::function<void()> m_whenOver;
};

} // namespace platform::metafile_helper
