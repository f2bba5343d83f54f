#pragma once
// One connection to the journal's PostgreSQL server through libpq's asynchronous calls, so that
// every wait is bounded: the connecting (with TLS and the login) and every reply. A server that
// takes the TCP connection and then never answers costs at most the time-out, never a hung
// thread. Not for sharing between threads.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace journal {

inline constexpr int kServerTimeoutMs = 5000;

struct ServerResultFree {
    void operator()(pg_result* result) const;
};
using ServerResult = std::unique_ptr<pg_result, ServerResultFree>;

class ServerConnection {
public:
    // Connects within timeoutMs; nothing with error in words for the teacher.
    static std::unique_ptr<ServerConnection> open(const QByteArray& conninfo, QString& error,
                                                  int timeoutMs = kServerTimeoutMs);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Runs one statement ($1, $2 ... for the parameters, all sent as text) and waits at most
    // the time-out for its whole reply. On success, result holds the last result (rows or
    // none). On failure error says why; sqlState the server's code when it answered one.
    bool run(const char* sql, const std::vector<QByteArray>& parameters, QString& error,
             ServerResult* result = nullptr);
    // The same for a statement prepared once on this connection under name.
    bool prepare(const char* name, const char* sql, int parameterCount, QString& error);
    bool runPrepared(const char* name, const std::vector<QByteArray>& parameters, QString& error,
                     ServerResult* result = nullptr);

    // Runs statements without parameters, several separated by ';' (a schema's script).
    bool runScript(const char* sql, QString& error);
    // Changes the bound on every later reply.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // The server's code of the last error ("42501"), empty when it was not the server's.
    const QByteArray& sqlState() const { return m_sqlState; }
    // false once the connection is known to be broken (or timed out: its state is unknown).
    bool usable() const;
    bool timedOut() const { return m_timedOut; }
    int socket() const;
    pg_conn* handle() const { return m_conn; }
    int timeoutMs() const { return m_timeoutMs; }

    // Waits at most ms for the socket to have input, then reads what came; false when the
    // connection broke. Used for notifications.
    bool waitForInput(int ms, QString& error, int wakeFd = -1);

private:
    ServerConnection(pg_conn* conn, int timeoutMs)
        : m_conn(conn)
        , m_timeoutMs(timeoutMs) {}
    bool finish(QString& error, ServerResult* result);
    pg_conn* m_conn;
    int m_timeoutMs;
    bool m_timedOut = false;
    QByteArray m_sqlState;
};

// The first result's rows of column 0 as text.
std::vector<QByteArray> firstColumn(const ServerResult& result);

} // namespace journal
