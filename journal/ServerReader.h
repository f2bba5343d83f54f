#pragma once
// Reading the journal back from a PostgreSQL server, for the teacher's program: the records'
// lines exactly as the learners' programs wrote them, so they go through the same reader and
// views as the lines of a journal folder.

#include "journal/ServerAddress.h"
#include "journal/ServerConnection.h"

#include <QByteArrayList>
#include <QDateTime>

#include <functional>
#include <memory>
#include <set>

namespace journal {

// One record as the server keeps it: its place in the order of arrival, and whether it is old
// enough that no record before it can still be on its way (see ServerFollower).
struct ServerLine {
    qint64 seq = 0;
    bool settled = false;
    QByteArray record;
};

class ServerReader {
public:
    // Connects and checks that the schema is there and new enough for reading.
    static std::unique_ptr<ServerReader> open(const ServerAddress& address, QString& error);

    // At most limit records that arrived after seq, in the order they arrived.
    bool linesAfter(qint64 seq, int limit, std::vector<ServerLine>& lines, QString& error);
    // The records (start, answers, finish) of the attempts started since a time: «Сейчас».
    // seqs, when given, gets each record's place in the order of arrival.
    bool attemptsSince(const QDateTime& since, QByteArrayList& lines, QString& error,
                       std::vector<qint64>* seqs = nullptr);
    // The records of the newest attempts by their start, at most limit of them: the first page
    // of «Попытки».
    bool newestAttempts(int limit, QByteArrayList& lines, QString& error,
                        std::vector<qint64>* seqs = nullptr);

    ServerConnection& connection() { return *m_connection; }

private:
    explicit ServerReader(std::unique_ptr<ServerConnection> connection)
        : m_connection(std::move(connection)) {}
    std::unique_ptr<ServerConnection> m_connection;
};

// Passes on every record of the server once, in the order of arrival, however the sending
// transactions overlap. The sequence numbers are taken when a record is inserted, not when its
// transaction commits, so a record can become visible after one with a higher number: numbers
// stay "open" until their record is a minute old (a sender's statement is bounded to 5 s), and
// the records seen among them are remembered so that none is passed on twice.
class ServerFollower {
public:
    // Everything that arrived since the last call (all of it the first time), page by page;
    // each page goes to take as soon as it is read. With maxPages, at most that many pages:
    // more tells whether some are left.
    bool readNew(ServerReader& reader, const std::function<void(QByteArrayList)>& take,
                 QString& error, int maxPages = 0, bool* more = nullptr);
    // Records passed on by other means (the views' first pages): not passed on again.
    void passed(const std::vector<qint64>& seqs);

private:
    qint64 m_settled = 0;      // every record up to this number has been passed on
    qint64 m_from = -1;        // where an unfinished reading goes on; -1 when none
    std::set<qint64> m_passed; // the ones above it that have been
};

// Every record on the server, page by page, for the command line's exports.
bool readServerRecords(const ServerAddress& address,
                       const std::function<void(QByteArrayList)>& take, QString& error);

} // namespace journal
