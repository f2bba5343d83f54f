/*
 * Keeps one connection in LISTEN on a separate thread and turns what arrives into signals.
 * Stopping sets a flag, then writes a byte to a pipe that both the wait for input and the pause
 * between attempts watch, so neither has to run out before the thread can be joined.
 */
#include "journal/ServerListener.h"

#include "journal/LibPq.h"

#include "journal/ServerConnection.h"
#include "journal/ServerSchema.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace journal {
namespace {

constexpr int kRetryMs = 5000;
// A quiet connection is checked now and then, so that one dropped without a word (a router's
// forgotten state) is noticed.
constexpr int kCheckMs = 60000;

} // namespace

ServerListener::ServerListener(ServerAddress address, QObject* parent)
    : QObject(parent)
    , m_address(std::move(address)) {}

ServerListener::~ServerListener() {
    stop();
}

void ServerListener::start() {
    if (m_thread.joinable())
        return;
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        emit failed(QStringLiteral("нет канала для потока уведомлений"));
        return;
    }
    // A previous stop leaves this true, and the new thread would return at once.
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void ServerListener::stop() {
    if (!m_thread.joinable())
        return;
    // Set before the byte is written, so that the woken thread already sees it.
    m_stopping = true;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(m_wake[1], &byte, 1);
    m_thread.join();
    // Closed only after the join, as the thread polls the pipe until it ends.
    close(m_wake[0]);
    close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
}

bool ServerListener::pause(int ms) {
    pollfd fd{m_wake[0], POLLIN, 0};
    poll(&fd, 1, ms);
    return !m_stopping;
}

void ServerListener::run() {
    const QByteArray listen = QByteArray("LISTEN ") + kServerChannel;
    while (!m_stopping) {
        QString error;
        auto connection = ServerConnection::open(m_address.connectionString(), error);
        if (connection && connection->run(listen.constData(), {}, error)) {
            // Sent once LISTEN holds: records committed earlier are covered by this signal, later
            // ones by a notification.
            emit notified();
            for (;;) {
                if (!connection->waitForInput(kCheckMs, error, m_wake[0]) || m_stopping)
                    break;
                bool any = false;
                // The queue is emptied first, so three waiting notifications give one signal.
                while (PGnotify* notify = libPq()->PQnotifies(connection->handle())) {
                    any = true;
                    libPq()->PQfreemem(notify);
                }
                if (any)
                    emit notified();
                else if (!connection->run("SELECT 1", {}, error))
                    break;
            }
        }
        // A requested stop also ends the inner loop and is not reported as a failure.
        if (m_stopping)
            return;
        emit failed(error);
        if (!pause(kRetryMs))
            return;
    }
}

} // namespace journal
