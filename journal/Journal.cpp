#include "journal/Journal.h"

#include "journal/Identity.h"
#include "journal/Spool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace journal {

using Clock = std::chrono::steady_clock;
// How long the spool's writer lets records gather before it writes them.
constexpr std::chrono::milliseconds kGatherTime{50};

namespace {

// One destination and what its sending thread knows; guarded by Shared::mutex except where said.
struct Sender {
    Sender(std::unique_ptr<Destination> to, const QString& spoolFolder)
        : destination(std::move(to))
        , spool(spoolFolder, destination->spoolName())
        , description(destination->describe()) {}

    // Used by the sending thread alone.
    std::unique_ptr<Destination> destination;
    Spool spool;
    // Lines the spool could not take yet (the writer's alone).
    std::vector<QByteArray> unspooled;

    QString description;
    std::uint64_t seen = 0; // Shared::spooled at the start of the latest pass
    bool started = false;   // the first pass, over what earlier runs left, has begun
    bool inPass = false;
    bool lastFailed = false;
    bool sending = false;
    bool exited = false;
    int waiting = 0;
    QString lastError;
    Clock::time_point nextTry{};
    std::thread thread;
};

} // namespace

struct Journal::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // The writer's own: a new record wakes the writer alone, not every sending thread.
    std::condition_variable queued;
    std::deque<QByteArray> queue;
    std::uint64_t added = 0;
    std::uint64_t spooled = 0;
    bool stopping = false;
    bool writerExited = false;
    int flushWanted = 0; // callers waiting for the spool: no gathering then
    std::chrono::milliseconds retryDelay{10000};
    bool retryDelaySet = false; // by setRetryDelay, over the destinations' own
    QString spoolFolder;
    std::vector<std::unique_ptr<Sender>> senders;
    std::thread writer;
};

namespace {

using Shared = Journal::Shared;

// The wait after a failure: the destination's own unless a test has set one for all.
std::chrono::milliseconds retryDelayOf(const Shared& shared, const Sender& sender) {
    if (shared.retryDelaySet)
        return shared.retryDelay;
    return sender.destination->retryDelay().value_or(shared.retryDelay);
}

// The journal's threads give way to the user-interface thread: a burst of appends and syncs
// never takes the processor from a window.
void yieldToWindows() {
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
}

void appendToSpools(Shared& shared, const std::vector<QByteArray>& lines) {
    for (const auto& sender : shared.senders) {
        std::vector<QByteArray> batch = std::move(sender->unspooled);
        sender->unspooled.clear();
        batch.insert(batch.end(), lines.begin(), lines.end());
        QString error;
        if (sender->spool.append(batch, error))
            continue;
        // Kept in memory and tried again with the next record: the local disk may be full for a
        // moment.
        sender->unspooled = std::move(batch);
        const std::lock_guard lock(shared.mutex);
        sender->lastError = QStringLiteral("локальная очередь: ") + error;
        sender->lastFailed = true;
    }
}

void writeSpool(const std::shared_ptr<Shared>& held) {
    Shared& shared = *held;
    yieldToWindows();
    std::unique_lock lock(shared.mutex);
    for (;;) {
        // The windows' thread does not wake this one for a record: a thread woken by it may take
        // its processor at once, in the middle of the Continue that made the record. The writer
        // looks for records every kGatherTime instead, and those that came together are written
        // together; a caller that waits for the spool, and the end, wake it.
        shared.queued.wait_for(lock, kGatherTime, [&] {
            return shared.stopping || (shared.flushWanted > 0 && !shared.queue.empty());
        });
        if (shared.queue.empty()) {
            if (shared.stopping)
                break;
            continue;
        }
        std::vector<QByteArray> lines(shared.queue.begin(), shared.queue.end());
        shared.queue.clear();
        lock.unlock();
        appendToSpools(shared, lines);
        lock.lock();
        shared.spooled += lines.size();
        shared.changed.notify_all();
    }
    shared.writerExited = true;
    shared.changed.notify_all();
}

// One sending: the spool's records to the destination; the spool lets go of what arrived.
void sendPass(Shared& shared, Sender& sender) {
    QString error;
    const auto role = sender.spool.trySend(error);
    if (!role) {
        const std::lock_guard lock(shared.mutex);
        // Without an error another program of the login is sending: soon it is our turn.
        if (!error.isEmpty()) {
            sender.lastError = error;
            sender.lastFailed = true;
        }
        sender.nextTry =
            Clock::now() + std::min(shared.retryDelay, std::chrono::milliseconds(1000));
        return;
    }
    Spool::Batch batch;
    if (!sender.spool.take(batch, error)) {
        const std::lock_guard lock(shared.mutex);
        sender.lastError = QStringLiteral("локальная очередь: ") + error;
        sender.lastFailed = true;
        sender.nextTry = Clock::now() + retryDelayOf(shared, sender);
        return;
    }
    if (batch.lines.empty()) {
        // Torn lines alone: they go, nothing is sent.
        if (batch.bytes > 0)
            sender.spool.remove(batch.bytes, error);
        const std::lock_guard lock(shared.mutex);
        sender.waiting = 0;
        return;
    }
    SpoolStatus status = sender.spool.status();
    status.destination = sender.description;
    status.sendingSince = rfc3339Now();
    sender.spool.writeStatus(status);
    {
        const std::lock_guard lock(shared.mutex);
        sender.sending = true;
        sender.waiting = int(batch.lines.size());
    }
    bool delivered = sender.destination->deliver(batch.lines, error);
    // Lines that stay in the spool are sent again: harmless, the destination drops repeats.
    if (delivered && !sender.spool.remove(batch.bytes, error)) {
        error = QStringLiteral("локальная очередь: ") + error;
        delivered = false;
    }
    status.sendingSince.clear();
    status.lastError = delivered ? QString() : error;
    status.errorTime = delivered ? QString() : rfc3339Now();
    sender.spool.writeStatus(status);
    const int waiting = sender.spool.waiting();
    const std::lock_guard lock(shared.mutex);
    sender.sending = false;
    sender.waiting = waiting;
    sender.lastFailed = !delivered;
    sender.lastError = status.lastError;
    if (!delivered)
        sender.nextTry = Clock::now() + retryDelayOf(shared, sender);
}

void sendLoop(const std::shared_ptr<Shared>& held, Sender* sender) {
    Shared& shared = *held;
    yieldToWindows();
    std::unique_lock lock(shared.mutex);
    for (;;) {
        const auto due = [&] {
            if (!sender->started)
                return true;
            if (shared.stopping && shared.writerExited)
                return true;
            if (shared.spooled > sender->seen)
                return true;
            return sender->waiting > 0 && Clock::now() >= sender->nextTry;
        };
        if (sender->waiting > 0 && sender->nextTry > Clock::now())
            shared.changed.wait_until(lock, sender->nextTry, due);
        else if (sender->waiting > 0)
            shared.changed.wait_for(lock, retryDelayOf(shared, *sender), due);
        else
            shared.changed.wait(lock, due);
        if (!due())
            continue;
        const bool last = shared.stopping && shared.writerExited;
        // At the end only records that came since the latest try get one more.
        if (!last || shared.spooled > sender->seen || !sender->started) {
            sender->started = true;
            sender->seen = shared.spooled;
            sender->inPass = true;
            lock.unlock();
            sendPass(shared, *sender);
            lock.lock();
            sender->inPass = false;
            shared.changed.notify_all();
        }
        if (last)
            break;
    }
    sender->exited = true;
    shared.changed.notify_all();
}

bool allDelivered(const Shared& shared) {
    if (!shared.queue.empty() || shared.spooled < shared.added)
        return false;
    for (const auto& sender : shared.senders)
        if (!sender->started || sender->inPass || sender->seen < shared.spooled ||
            (sender->waiting > 0 && !sender->lastFailed))
            return false;
    return true;
}

} // namespace

Journal::Journal(QString spoolFolder, std::vector<std::unique_ptr<Destination>> destinations)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->spoolFolder = std::move(spoolFolder);
    for (auto& destination : destinations)
        m_shared->senders.push_back(
            std::make_unique<Sender>(std::move(destination), m_shared->spoolFolder));
    m_shared->writer = std::thread(writeSpool, m_shared);
    for (const auto& sender : m_shared->senders)
        sender->thread = std::thread(sendLoop, m_shared, sender.get());
}

Journal::~Journal() {
    if (!m_closed)
        close(kExitLimit);
}

void Journal::add(const Record& record) {
    QByteArray line = toJsonLine(record);
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->stopping)
        return;
    m_shared->queue.push_back(std::move(line));
    ++m_shared->added;
}

bool Journal::waitSpooled(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_shared->mutex);
    ++m_shared->flushWanted;
    m_shared->queued.notify_one();
    const bool spooled = m_shared->changed.wait_for(
        lock, limit, [&] { return m_shared->spooled >= m_shared->added; });
    --m_shared->flushWanted;
    return spooled;
}

bool Journal::waitDelivered(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_shared->mutex);
    ++m_shared->flushWanted;
    m_shared->queued.notify_one();
    const bool delivered =
        m_shared->changed.wait_for(lock, limit, [&] { return allDelivered(*m_shared); });
    --m_shared->flushWanted;
    return delivered;
}

void Journal::close(std::chrono::milliseconds limit) {
    if (m_closed)
        return;
    m_closed = true;
    const auto deadline = Clock::now() + limit;
    Shared& shared = *m_shared;
    {
        std::unique_lock lock(shared.mutex);
        shared.stopping = true;
        shared.changed.notify_all();
        shared.queued.notify_one();
        shared.changed.wait_until(lock, deadline, [&] {
            if (!shared.writerExited)
                return false;
            for (const auto& sender : shared.senders)
                if (!sender->exited)
                    return false;
            return true;
        });
    }
    // A thread that has not ended by now is blocked in a file system or a network: it keeps the
    // shared state alive and ends with the program; what it did not deliver stays in the spool.
    const auto finish = [&](std::thread& thread, bool exited) {
        if (!thread.joinable())
            return;
        if (exited)
            thread.join();
        else
            thread.detach();
    };
    std::unique_lock lock(shared.mutex);
    const bool writerExited = shared.writerExited;
    std::vector<std::pair<std::thread*, bool>> threads;
    threads.emplace_back(&shared.writer, writerExited);
    for (const auto& sender : shared.senders)
        threads.emplace_back(&sender->thread, sender->exited);
    lock.unlock();
    for (auto& [thread, exited] : threads)
        finish(*thread, exited);
}

std::vector<DestinationState> Journal::states() const {
    const std::lock_guard lock(m_shared->mutex);
    std::vector<DestinationState> states;
    for (const auto& sender : m_shared->senders)
        states.push_back(DestinationState{sender->description, sender->waiting, sender->lastError,
                                          sender->sending});
    return states;
}

bool Journal::ended() const {
    const std::lock_guard lock(m_shared->mutex);
    if (!m_shared->writerExited)
        return false;
    for (const auto& sender : m_shared->senders)
        if (!sender->exited)
            return false;
    return true;
}

void Journal::setRetryDelay(std::chrono::milliseconds delay) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->retryDelay = delay;
    m_shared->retryDelaySet = true;
    m_shared->changed.notify_all();
}

} // namespace journal
