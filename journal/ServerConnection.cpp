/*
 * Drives libpq without blocking calls for statements: a request is queued, then poll waits on the
 * socket under a deadline until the reply is complete. The four ways of sending differ only in the
 * libpq call; all end in finish(), which pushes out the request, drains the results and sets the
 * error state. One statement must be finished before the next is sent. After a time-out the
 * connection is marked for good, and the owner is expected to drop it.
 */
#include "journal/ServerConnection.h"

#include "journal/LibPq.h"

#include <QDeadlineTimer>

#include <poll.h>

namespace journal {
namespace {

QString connectionError(pg_conn* conn) {
    QString text = QString::fromUtf8(libPq()->PQerrorMessage(conn)).trimmed();
    // libpq puts each attempt of a multi-host address on a line of its own.
    text.replace(u'\n', QStringLiteral("; "));
    return text.isEmpty() ? QStringLiteral("соединение разорвано") : text;
}

// The division is in floating point, so 5000 reads as 5 and 1500 as 1.5.
QString timeoutText(int ms) {
    return QStringLiteral("сервер не ответил за %1 с").arg(ms / 1000.0);
}

// Waits for events on fd until the deadline; 0 on time-out, -1 on a poll failure.
int waitFor(int fd, short events, const QDeadlineTimer& deadline, int wakeFd = -1) {
    // The time left is taken anew on each pass, so signals that interrupt poll do not stretch the
    // wait. The return value counts ready descriptors and does not tell whether fd or wakeFd was
    // one of them; wakeFd is not read here.
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int ms = static_cast<int>(deadline.remainingTime());
        const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, ms < 0 ? -1 : ms);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready;
    }
}

// The pointers borrow the arrays' memory, so the parameters must outlive the send call. An empty
// array goes as an empty string, not as SQL NULL.
std::vector<const char*> pointers(const std::vector<QByteArray>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const QByteArray& parameter : parameters)
        values.push_back(parameter.constData());
    return values;
}

} // namespace

void ServerResultFree::operator()(pg_result* result) const {
    libPq()->PQclear(result);
}

std::unique_ptr<ServerConnection> ServerConnection::open(const QByteArray& conninfo, QString& error,
                                                         int timeoutMs) {
    // The connection string goes in as dbname with expansion, so a URI, the key=value form
    // and a service all work; the program's name is only a fallback to what it sets.
    const char* keywords[] = {"dbname", "fallback_application_name", nullptr};
    const char* values[] = {conninfo.constData(), "kelto", nullptr};
    // One deadline covers the whole handshake, however many rounds it takes, rather than each
    // wait.
    const QDeadlineTimer deadline(timeoutMs);
    if (!libPq()) {
        error = libPqMissing();
        return nullptr;
    }
    pg_conn* conn = libPq()->PQconnectStartParams(keywords, values, 1);
    if (!conn) {
        error = QStringLiteral("нет памяти для соединения");
        return nullptr;
    }
    // From here the object owns conn, so each early return closes it. The error text is copied out
    // before that happens.
    std::unique_ptr<ServerConnection> connection(new ServerConnection(conn, timeoutMs));
    // libpq prints the server's notices and its farewell at a shutdown on stderr; the program's
    // errors reach the teacher through its own texts instead.
    libPq()->PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    if (libPq()->PQstatus(conn) == CONNECTION_BAD) {
        error = connectionError(conn);
        return nullptr;
    }
    // libpq asks that the first wait be for writing, as if PQconnectPoll had just returned this
    // state.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            error = connectionError(conn);
            return nullptr;
        }
        // The socket is asked for on each round because libpq may open another one while it tries
        // further hosts or addresses.
        const int ready = waitFor(libPq()->PQsocket(conn),
                                  state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline);
        if (ready == 0) {
            error = timeoutText(timeoutMs);
            return nullptr;
        }
        state = libPq()->PQconnectPoll(conn);
    }
    // Without this the send calls could block on a full socket, outside any deadline; finish()
    // flushes what they leave behind.
    if (libPq()->PQsetnonblocking(conn, 1) != 0) {
        error = connectionError(conn);
        return nullptr;
    }
    // The server ends a statement of ours that runs past the time-out too: a batch that the
    // program stopped waiting for is not left holding its locks.
    if (!connection->run("SET statement_timeout = 5000", {}, error))
        return nullptr;
    return connection;
}

ServerConnection::~ServerConnection() {
    libPq()->PQfinish(m_conn);
}

// The status alone is not enough: after a time-out libpq may still report a good connection, yet
// the late reply would be taken for that of the next statement.
bool ServerConnection::usable() const {
    return !m_timedOut && libPq()->PQstatus(m_conn) == CONNECTION_OK;
}

int ServerConnection::socket() const {
    return libPq()->PQsocket(m_conn);
}

bool ServerConnection::run(const char* sql, const std::vector<QByteArray>& parameters,
                           QString& error, ServerResult* result) {
    const auto values = pointers(parameters);
    // No types are given, so the server infers them; no lengths are needed for text parameters,
    // and the final 0 asks for text results.
    if (!libPq()->PQsendQueryParams(m_conn, sql, static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0)) {
        // A request that could not be sent has no server code, and one left from an earlier
        // statement must not be read as its cause.
        m_sqlState.clear();
        error = connectionError(m_conn);
        return false;
    }
    return finish(error, result);
}

// The simple query protocol is used because the one with parameters takes a single statement only.
// The server runs the script as one transaction unless it holds transaction commands itself, and
// stops at the first error.
bool ServerConnection::runScript(const char* sql, QString& error) {
    if (!libPq()->PQsendQuery(m_conn, sql)) {
        m_sqlState.clear();
        error = connectionError(m_conn);
        return false;
    }
    return finish(error, nullptr);
}

// A prepared statement lives as long as its connection, so after each reconnect this has to run
// again before runPrepared().
bool ServerConnection::prepare(const char* name, const char* sql, int parameterCount,
                               QString& error) {
    if (!libPq()->PQsendPrepare(m_conn, name, sql, parameterCount, nullptr)) {
        m_sqlState.clear();
        error = connectionError(m_conn);
        return false;
    }
    return finish(error, nullptr);
}

bool ServerConnection::runPrepared(const char* name, const std::vector<QByteArray>& parameters,
                                   QString& error, ServerResult* result) {
    const auto values = pointers(parameters);
    if (!libPq()->PQsendQueryPrepared(m_conn, name, static_cast<int>(values.size()), values.data(),
                                      nullptr, nullptr, 0)) {
        m_sqlState.clear();
        error = connectionError(m_conn);
        return false;
    }
    return finish(error, result);
}

// One deadline spans both the sending and the reply. The error and the SQLSTATE are those of the
// first failing result.
bool ServerConnection::finish(QString& error, ServerResult* result) {
    m_sqlState.clear();
    const QDeadlineTimer deadline(m_timeoutMs);
    // The statement may not all have left yet on a slow link: send the rest, reading what
    // comes meanwhile so that the server's replies cannot block it.
    for (;;) {
        // PQflush gives 0 when all is sent, 1 when some is left and -1 on failure.
        const int left = libPq()->PQflush(m_conn);
        if (left == 0)
            break;
        if (left < 0) {
            error = connectionError(m_conn);
            return false;
        }
        const int ready = waitFor(socket(), POLLIN | POLLOUT, deadline);
        if (ready == 0) {
            m_timedOut = true;
            error = timeoutText(m_timeoutMs);
            return false;
        }
        if (!libPq()->PQconsumeInput(m_conn)) {
            error = connectionError(m_conn);
            return false;
        }
    }
    ServerResult last;
    QString failure;
    for (;;) {
        // PQgetResult would block while the reply is incomplete, so it is called only when libpq
        // is not busy.
        while (!libPq()->PQisBusy(m_conn)) {
            ServerResult next(libPq()->PQgetResult(m_conn));
            // Only a null result ends the statement and frees the connection for the next. That is
            // why a failure below is remembered and the loop goes on, instead of returning at
            // once.
            if (!next) {
                if (!failure.isEmpty()) {
                    error = failure;
                    return false;
                }
                // The caller's result is touched only on success; on failure it keeps what it
                // held.
                if (result)
                    *result = std::move(last);
                return true;
            }
            const ExecStatusType status = libPq()->PQresultStatus(next.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && failure.isEmpty()) {
                // The code is null when libpq itself made the error, for instance on a lost
                // connection; sqlState then stays empty.
                const char* state = libPq()->PQresultErrorField(next.get(), PG_DIAG_SQLSTATE);
                m_sqlState = state ? QByteArray(state) : QByteArray();
                failure = QString::fromUtf8(libPq()->PQresultErrorMessage(next.get())).trimmed();
                // An empty text here would pass for success above, and connectionError() always
                // gives some words.
                if (failure.isEmpty())
                    failure = connectionError(m_conn);
            }
            last = std::move(next);
        }
        const int ready = waitFor(socket(), POLLIN, deadline);
        if (ready == 0) {
            m_timedOut = true;
            error = timeoutText(m_timeoutMs);
            return false;
        }
        if (ready < 0 || !libPq()->PQconsumeInput(m_conn)) {
            error = connectionError(m_conn);
            return false;
        }
    }
}

// A wait that ends with no input, or through wakeFd, still returns true and does not count as a
// time-out of the connection. Notifications read in are left in libpq for the caller to fetch
// through handle().
bool ServerConnection::waitForInput(int ms, QString& error, int wakeFd) {
    const int ready = waitFor(socket(), POLLIN, QDeadlineTimer(ms), wakeFd);
    if (ready < 0 || (ready > 0 && !libPq()->PQconsumeInput(m_conn)) ||
        libPq()->PQstatus(m_conn) != CONNECTION_OK) {
        error = connectionError(m_conn);
        return false;
    }
    return true;
}

// No result and a result without rows both give an empty list. A NULL comes out as an empty array,
// the same as an empty text.
std::vector<QByteArray> firstColumn(const ServerResult& result) {
    std::vector<QByteArray> rows;
    if (!result)
        return rows;
    const int count = libPq()->PQntuples(result.get());
    rows.reserve(count);
    for (int row = 0; row < count; ++row)
        rows.emplace_back(libPq()->PQgetvalue(result.get(), row, 0),
                          libPq()->PQgetlength(result.get(), row, 0));
    return rows;
}

} // namespace journal
