#pragma once
// The journal of a running program: records go to the local spool first (appended and synced),
// then on to each destination. None of it runs on the caller's thread: one thread appends to
// the spool, and each destination has a sending thread of its own, so a stalled network folder
// holds up nothing but its own sending. What the spool holds from earlier runs goes first.

#include "journal/Destination.h"
#include "journal/Record.h"

#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace journal {

// A destination's state as the journal knows it now.
struct DestinationState {
    QString description;
    int waiting = 0;   // records in its spool, not yet delivered
    QString lastError; // why the last sending failed; empty after a success
    bool sending = false;
};

class Journal {
public:
    // Starts the threads; they begin with what the spool already holds for each destination.
    Journal(QString spoolFolder, std::vector<std::unique_ptr<Destination>> destinations);
    // close() with the program's exit limit, when not called before.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Queues the record for the spool and returns at once.
    void add(const Record& record);
    // Waits until every record added so far is in the spool, at most limit; true when it is.
    bool waitSpooled(std::chrono::milliseconds limit);
    // Waits until every destination has had every record added so far, or has failed at its
    // latest try, at most limit. true when nothing waits any more.
    bool waitDelivered(std::chrono::milliseconds limit);
    // Ends the journal: the spool gets what is queued, each destination one more try, all within
    // limit; what is left stays in the spool for the next start. A thread still blocked then (a
    // stalled folder) is left to end with the program.
    void close(std::chrono::milliseconds limit);

    std::vector<DestinationState> states() const;
    // Whether every thread of the journal has ended (after close(), a blocked one may not have).
    bool ended() const;
    // How long a destination waits before it tries again after a failure (tests shorten it).
    void setRetryDelay(std::chrono::milliseconds delay);

    // The program's exit limit.
    static constexpr std::chrono::milliseconds kExitLimit{2000};

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    bool m_closed = false;
};

} // namespace journal
