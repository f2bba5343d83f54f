#pragma once
// The teacher's program's live view of a server: a thread of its own reads every record once,
// then LISTENs for the server's notification of new records and reads what came, so new
// records show as soon as they are committed, with no polling. A lost connection is made
// again, and reading goes on from where it stopped. The windows' thread never waits for the
// server.

#include "journal/ServerAddress.h"

#include <QByteArrayList>
#include <QObject>

#include <atomic>
#include <thread>

namespace journal {

class ServerFeed : public QObject {
    Q_OBJECT
public:
    explicit ServerFeed(ServerAddress address, QObject* parent = nullptr);
    ~ServerFeed() override;

    void start();
    void stop();

signals:
    // Records in the order they reached the server, each once.
    void linesArrived(const QByteArrayList& lines);
    // Everything the server held at the start (or after a reconnection) has been passed on.
    void caughtUp();
    // The server cannot be read; the feed tries again by itself.
    void failed(const QString& error);

private:
    void run();
    bool wait(int ms);
    ServerAddress m_address;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
};

} // namespace journal
