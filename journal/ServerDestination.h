#pragma once
// The journal's records sent to a PostgreSQL server: each batch in one statement (one
// transaction) of kelto.add_records, so a batch is kept whole or not at all, and a batch sent
// again after a lost reply adds nothing. Every wait is bounded by the connection's time-out.

#include "journal/Destination.h"
#include "journal/ServerAddress.h"

#include <memory>

namespace journal {

class ServerConnection;

// The destination for the setting [journal] server (or --journal-server). A setting that is
// not a usable address still gives a destination: its records wait in the spool, and
// kelto --journal-status says what is wrong with the setting, while the learner sees nothing.
std::unique_ptr<Destination> serverDestination(const QString& setting);

class ServerDestination : public Destination {
public:
    explicit ServerDestination(ServerAddress address, int timeoutMs = 5000);
    ~ServerDestination() override;

    QString describe() const override;
    QString spoolName() const override;
    bool deliver(const std::vector<QByteArray>& lines, QString& error) override;
    // A server that is down is asked again every minute, and at each new record.
    std::optional<std::chrono::milliseconds> retryDelay() const override {
        return std::chrono::seconds(60);
    }

    // How many records the last delivery added (the rest were there already).
    int lastAdded() const { return m_lastAdded; }

private:
    enum class Sent { Kept, Failed, Broken };
    Sent send(const QByteArray& text, QString& error);
    ServerAddress m_address;
    int m_timeoutMs;
    std::unique_ptr<ServerConnection> m_connection;
    int m_lastAdded = 0;
};

} // namespace journal
