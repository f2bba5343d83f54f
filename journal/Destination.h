#pragma once
// A place that the journal's records are delivered to: the journal folder, a database server.
// Each destination is driven from a thread of the journal's own, never from the user-interface
// thread, and bounds its own waiting where it can (a server's time-out); a stalled network
// folder may block its thread, and nothing else.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace journal {

class Destination {
public:
    virtual ~Destination() = default;

    // What the destination is, for status texts ("папка /srv/results").
    virtual QString describe() const = 0;
    // A name for the spool's own bookkeeping of this destination, stable from one start to the
    // next for the same setting: letters, digits, '-' and '_' only.
    virtual QString spoolName() const = 0;
    // Delivers the lines (one record's JSON each, without the line end), in order. true when
    // every one of them is kept there for good; a line delivered twice must do no harm. On
    // false, error says why in words for the teacher, and the caller keeps all the lines to
    // try again later.
    virtual bool deliver(const std::vector<QByteArray>& lines, QString& error) = 0;
    // How long to wait after a failed delivery before trying again when no new record comes
    // (a new record is always a reason to try); nothing for the journal's own delay.
    virtual std::optional<std::chrono::milliseconds> retryDelay() const { return std::nullopt; }
};

} // namespace journal
