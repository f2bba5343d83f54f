#pragma once
// The server's notification of new records, listened for on a connection and a thread of its
// own (LISTEN), so that the teacher's program reads as soon as a record is committed, with no
// polling, and its windows never wait for the server. A lost connection is made again every
// 5 s; each new connection is told as a notification too, since records may have come
// meanwhile.

#include "journal/ServerAddress.h"

#include <QObject>

#include <atomic>
#include <thread>

namespace journal {

class ServerListener : public QObject {
    Q_OBJECT
public:
    explicit ServerListener(ServerAddress address, QObject* parent = nullptr);
    ~ServerListener() override;

    void start();
    void stop();

signals:
    // New records may be on the server (or the connection was made anew).
    void notified();
    // The server cannot be listened to now; the listener tries again by itself.
    void failed(const QString& error);

private:
    void run();
    bool pause(int ms);
    ServerAddress m_address;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
};

} // namespace journal
