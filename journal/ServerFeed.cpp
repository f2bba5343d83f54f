#include "journal/ServerFeed.h"

#include "journal/ServerReader.h"
#include "journal/ServerSchema.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

namespace journal {
namespace {

constexpr int kRetryMs = 5000;
// A quiet connection is checked now and then, so that one dropped without a word (a router's
// forgotten state) is noticed.
constexpr int kCheckMs = 60000;

} // namespace

ServerFeed::ServerFeed(ServerAddress address, QObject* parent)
    : QObject(parent)
    , m_address(std::move(address)) {}

ServerFeed::~ServerFeed() {
    stop();
}

void ServerFeed::start() {
    if (m_thread.joinable())
        return;
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        emit failed(QStringLiteral("нет канала для потока чтения"));
        return;
    }
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void ServerFeed::stop() {
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(m_wake[1], &byte, 1);
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
}

bool ServerFeed::wait(int ms) {
    pollfd fd{m_wake[0], POLLIN, 0};
    poll(&fd, 1, ms);
    return !m_stopping;
}

void ServerFeed::run() {
    ServerFollower follower;
    const auto take = [this](QByteArrayList lines) { emit linesArrived(lines); };
    while (!m_stopping) {
        QString error;
        auto reader = ServerReader::open(m_address, error);
        // LISTEN before the first reading: a record committed in between is then both read and
        // notified, never neither (and the follower passes it on once).
        if (!reader ||
            !reader->connection().run((QByteArray("LISTEN ") + kServerChannel).constData(), {},
                                      error) ||
            !follower.readNew(*reader, take, error)) {
            emit failed(error);
            if (!wait(kRetryMs))
                return;
            continue;
        }
        emit caughtUp();
        ServerConnection& connection = reader->connection();
        for (;;) {
            if (!connection.waitForInput(kCheckMs, error, m_wake[0]))
                break;
            if (m_stopping)
                return;
            while (PGnotify* notify = PQnotifies(connection.handle()))
                PQfreemem(notify);
            // Also after a quiet minute, which checks the connection and settles the records
            // whose numbers were still open.
            if (!follower.readNew(*reader, take, error))
                break;
        }
        if (m_stopping)
            return;
        emit failed(error);
        if (!wait(kRetryMs))
            return;
    }
}

} // namespace journal
