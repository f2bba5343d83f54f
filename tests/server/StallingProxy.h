#pragma once
// A TCP proxy on 127.0.0.1 in front of the test server's Unix socket, which can stall: while
// stalled it takes connections and passes on what the client sends, but nothing of what the
// server answers, as a server does that has hung or a link that drops one way. What it held
// back is dropped, never delivered late.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

class StallingProxy {
public:
    explicit StallingProxy(const QString& socketPath)
        : m_target(socketPath.toLocal8Bit()) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 64) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        if (pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        m_thread = std::thread([this] { run(); });
    }
    ~StallingProxy() {
        m_stopping = true;
        if (m_thread.joinable()) {
            [[maybe_unused]] const auto written = write(m_wake[1], "x", 1);
            m_thread.join();
        }
        for (const Pair& pair : m_pairs) {
            close(pair.client);
            close(pair.server);
        }
        close(m_listener);
        close(m_wake[0]);
        close(m_wake[1]);
    }

    int port() const { return m_port; }
    void setStalled(bool stalled) { m_stalled = stalled; }
    // Closes every connection through it, as a server's restart does.
    void dropAll() { m_dropAll = true; }

private:
    struct Pair {
        int client;
        int server;
    };

    void run() {
        char buffer[65536];
        while (!m_stopping) {
            if (m_dropAll.exchange(false)) {
                for (const Pair& pair : m_pairs) {
                    close(pair.client);
                    close(pair.server);
                }
                m_pairs.clear();
            }
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const Pair& pair : m_pairs) {
                fds.push_back({pair.client, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            std::vector<Pair> kept;
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                const Pair pair = m_pairs[i];
                bool open = true;
                if (fds[2 + 2 * i].revents)
                    open = pass(pair.client, pair.server, buffer, sizeof buffer, false);
                if (open && fds[3 + 2 * i].revents)
                    open = pass(pair.server, pair.client, buffer, sizeof buffer, m_stalled);
                if (open) {
                    kept.push_back(pair);
                } else {
                    close(pair.client);
                    close(pair.server);
                }
            }
            m_pairs = kept;
            // After the pairs that were polled: a new one has no place in fds yet.
            if (fds[0].revents & POLLIN)
                accepted();
        }
    }

    void accepted() {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_target.constData(), sizeof address.sun_path - 1);
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            close(server);
            return;
        }
        m_pairs.push_back({client, server});
    }

    // Moves what from has to to, or swallows it while held; false when either side closed.
    static bool pass(int from, int to, char* buffer, size_t size, bool hold) {
        const ssize_t got = read(from, buffer, size);
        if (got <= 0)
            return false;
        if (hold)
            return true;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = write(to, buffer + sent, got - sent);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    QByteArray m_target;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stalled{false};
    std::atomic<bool> m_dropAll{false};
    std::atomic<bool> m_stopping{false};
    std::vector<Pair> m_pairs;
    std::thread m_thread;
};
