#include "journal/ServerDestination.h"

#include "journal/ServerBatch.h"
#include "journal/ServerConnection.h"

#include <QCryptographicHash>

#include <algorithm>

namespace journal {
namespace {

constexpr const char* kAddRecords = "kelto_add_records";
// Records in one transaction: a few hundred kilobytes, well within the time-out.
constexpr size_t kChunkLines = 1000;

// The server's codes that mean the schema is missing or older than the program.
bool schemaMissing(const QByteArray& state) {
    return state == "3F000" /* no such schema */ || state == "42883" /* no such function */;
}

// What a setting that is no address becomes: every delivery fails with the setting's error.
class UnusableServerSetting : public Destination {
public:
    UnusableServerSetting(const QString& setting, QString error)
        : m_error(std::move(error))
        , m_spoolName(ServerAddress::spoolNameOf(setting)) {}
    QString describe() const override {
        return QStringLiteral("сервер (настройка [journal] server не годится: %1)").arg(m_error);
    }
    QString spoolName() const override { return m_spoolName; }
    bool deliver(const std::vector<QByteArray>&, QString& error) override {
        error = QStringLiteral("настройка [journal] server: ") + m_error;
        return false;
    }
    std::optional<std::chrono::milliseconds> retryDelay() const override {
        return std::chrono::seconds(60);
    }

private:
    QString m_error;
    QString m_spoolName;
};

QString missingSchema(const QString& error) {
    return QStringLiteral("на сервере нет схемы журнала (её создаёт kelto-results "
                          "--init-server): %1")
        .arg(error);
}

} // namespace

std::unique_ptr<Destination> serverDestination(const QString& setting) {
    QString error;
    if (auto address = ServerAddress::parse(setting, error))
        return std::make_unique<ServerDestination>(std::move(*address));
    return std::make_unique<UnusableServerSetting>(setting, error);
}

ServerDestination::ServerDestination(ServerAddress address, int timeoutMs)
    : m_address(std::move(address))
    , m_timeoutMs(timeoutMs) {}

ServerDestination::~ServerDestination() = default;

QString ServerDestination::describe() const {
    return QStringLiteral("сервер %1").arg(m_address.describe());
}

QString ServerDestination::spoolName() const {
    return m_address.spoolName();
}

bool ServerDestination::deliver(const std::vector<QByteArray>& lines, QString& error) {
    m_lastAdded = 0;
    // A spool that waited long (a week without the network) holds more than one statement
    // should carry within the time-out: it goes in transactions of a chunk each. When one
    // fails, the caller sends all again, and the chunks already kept add nothing.
    for (size_t from = 0; from < lines.size(); from += kChunkLines) {
        const size_t to = std::min(lines.size(), from + kChunkLines);
        const ServerBatch batch =
            serverBatch(std::vector<QByteArray>(lines.begin() + from, lines.begin() + to));
        if (batch.kept == 0)
            continue;
        // A connection kept from an earlier batch may have died unseen (the server restarted,
        // a router forgot it): one more try on a new connection then. A time-out is not tried
        // again at once, so one chunk waits at most twice the bound.
        const bool reused = m_connection != nullptr;
        Sent sent = send(batch.text, error);
        if (sent == Sent::Broken && reused)
            sent = send(batch.text, error);
        if (sent != Sent::Kept)
            return false;
    }
    return true;
}

ServerDestination::Sent ServerDestination::send(const QByteArray& text, QString& error) {
    if (!m_connection) {
        m_connection = ServerConnection::open(m_address.connectionString(), error, m_timeoutMs);
        if (!m_connection)
            return Sent::Failed;
        // A lab of machines each keeping a connection that is idle between records would use
        // up the server's connections: the server ends ours after an idle minute, and the
        // next batch finds it closed and connects anew.
        if (!m_connection->run("SET idle_session_timeout = 60000", {}, error)) {
            m_connection.reset();
            return Sent::Failed;
        }
        if (!m_connection->prepare(kAddRecords, "SELECT kelto.add_records($1)", 1, error)) {
            const bool missing = schemaMissing(m_connection->sqlState());
            m_connection.reset();
            if (missing)
                error = missingSchema(error);
            return Sent::Failed;
        }
    }
    ServerResult result;
    if (m_connection->runPrepared(kAddRecords, {text}, error, &result)) {
        m_lastAdded += firstColumn(result).at(0).toInt();
        return Sent::Kept;
    }
    if (m_connection->usable())
        return Sent::Failed; // the server refused the statement; the connection is fine
    // A time-out leaves the connection in an unknown state, a broken one is useless: both are
    // dropped, and the next try connects anew.
    const bool timedOut = m_connection->timedOut();
    m_connection.reset();
    return timedOut ? Sent::Failed : Sent::Broken;
}

} // namespace journal
