#include "journal/ServerReader.h"

#include "journal/LibPq.h"

#include "journal/ServerSchema.h"

namespace journal {
namespace {

// Pages of records, small enough that each comes well within the time-out.
constexpr int kPageSize = 20000;

// A record older than this has no record before it still in an open transaction.
constexpr const char* kSettled = "interval '1 minute'";

QByteArray value(const ServerResult& result, int row, int column) {
    return QByteArray(libPq()->PQgetvalue(result.get(), row, column),
                      libPq()->PQgetlength(result.get(), row, column));
}

// The rows of (seq, record): the records, and their numbers when asked for.
QByteArrayList records(const ServerResult& result, std::vector<qint64>* seqs) {
    QByteArrayList lines;
    const int count = libPq()->PQntuples(result.get());
    lines.reserve(count);
    for (int row = 0; row < count; ++row) {
        lines << value(result, row, 1);
        if (seqs)
            seqs->push_back(value(result, row, 0).toLongLong());
    }
    return lines;
}

// The records of the attempts that a query on kelto.attempts picks (its rows: attempt, seq,
// record), in the order of arrival.
QByteArray recordsOf(const char* attempts) {
    return QByteArray("WITH picked AS MATERIALIZED (") + attempts +
           ") SELECT seq, record FROM ("
           "SELECT seq, record FROM picked"
           " UNION ALL SELECT w.seq, w.record FROM kelto.answers w JOIN picked p USING (attempt)"
           " UNION ALL SELECT f.seq, f.record FROM kelto.finishes f JOIN picked p USING (attempt)"
           ") r ORDER BY seq";
}

} // namespace

std::unique_ptr<ServerReader> ServerReader::open(const ServerAddress& address, QString& error) {
    auto connection = ServerConnection::open(address.connectionString(), error);
    if (!connection)
        return nullptr;
    const int version = serverSchemaVersion(*connection, error);
    if (version < 0)
        return nullptr;
    if (version < kServerSchemaVersion) {
        error = version == 0 ? QStringLiteral("на сервере нет схемы журнала: создайте её "
                                              "командой kelto-results --init-server")
                             : QStringLiteral("схема журнала на сервере устарела (версия %1): "
                                              "обновите её командой kelto-results --init-server")
                                   .arg(version);
        return nullptr;
    }
    return std::unique_ptr<ServerReader>(new ServerReader(std::move(connection)));
}

bool ServerReader::linesAfter(qint64 seq, int limit, std::vector<ServerLine>& lines,
                              QString& error) {
    // Each table's index on seq gives its next rows in order; the three are merged.
    static const QByteArray sql =
        QByteArray("SELECT seq, received < clock_timestamp() - ") + kSettled +
        ", record FROM ("
        "(SELECT seq, received, record FROM kelto.attempts WHERE seq > $1 ORDER BY seq LIMIT $2)"
        " UNION ALL "
        "(SELECT seq, received, record FROM kelto.answers WHERE seq > $1 ORDER BY seq LIMIT $2)"
        " UNION ALL "
        "(SELECT seq, received, record FROM kelto.finishes WHERE seq > $1 ORDER BY seq LIMIT $2)"
        ") r ORDER BY seq LIMIT $2";
    ServerResult result;
    if (!m_connection->run(sql.constData(), {QByteArray::number(seq), QByteArray::number(limit)},
                           error, &result))
        return false;
    const int count = libPq()->PQntuples(result.get());
    lines.clear();
    lines.reserve(count);
    for (int row = 0; row < count; ++row)
        lines.push_back({value(result, row, 0).toLongLong(), value(result, row, 1) == "t",
                         value(result, row, 2)});
    return true;
}

bool ServerReader::attemptsSince(const QDateTime& since, QByteArrayList& lines, QString& error,
                                 std::vector<qint64>* seqs) {
    static const QByteArray sql = recordsOf(
        "SELECT attempt, seq, record FROM kelto.attempts WHERE started >= $1::timestamptz");
    ServerResult result;
    if (!m_connection->run(sql.constData(), {since.toString(Qt::ISODateWithMs).toUtf8()}, error,
                           &result))
        return false;
    lines = records(result, seqs);
    return true;
}

bool ServerReader::newestAttempts(int limit, QByteArrayList& lines, QString& error,
                                  std::vector<qint64>* seqs) {
    static const QByteArray sql = recordsOf("SELECT attempt, seq, record FROM kelto.attempts "
                                            "ORDER BY started DESC, attempt DESC LIMIT $1");
    ServerResult result;
    if (!m_connection->run(sql.constData(), {QByteArray::number(limit)}, error, &result))
        return false;
    lines = records(result, seqs);
    return true;
}

bool ServerFollower::readNew(ServerReader& reader, const std::function<void(QByteArrayList)>& take,
                             QString& error, int maxPages, bool* more) {
    std::vector<ServerLine> page;
    // An unfinished reading goes on after its last page; the numbers below it that are still
    // open stay remembered in m_passed meanwhile.
    qint64 from = m_from >= 0 ? m_from : m_settled;
    bool prefixSettled = m_from < 0;
    if (more)
        *more = false;
    for (int pages = 1;; ++pages) {
        if (!reader.linesAfter(from, kPageSize, page, error))
            return false;
        QByteArrayList fresh;
        for (const ServerLine& line : page) {
            prefixSettled = prefixSettled && line.settled;
            bool isNew;
            if (prefixSettled) {
                // Below the new settled mark nothing need be remembered.
                isNew = m_passed.erase(line.seq) == 0;
                m_settled = line.seq;
            } else {
                isNew = m_passed.insert(line.seq).second;
            }
            if (isNew)
                fresh << line.record;
        }
        if (!fresh.isEmpty())
            take(std::move(fresh));
        if (static_cast<int>(page.size()) < kPageSize) {
            m_from = -1;
            return true;
        }
        from = page.back().seq;
        if (maxPages > 0 && pages >= maxPages) {
            // While every record so far was settled, m_settled is where to go on.
            m_from = prefixSettled ? -1 : from;
            if (more)
                *more = true;
            return true;
        }
    }
}

void ServerFollower::passed(const std::vector<qint64>& seqs) {
    for (const qint64 seq : seqs)
        if (seq > m_settled)
            m_passed.insert(seq);
}

bool readServerRecords(const ServerAddress& address,
                       const std::function<void(QByteArrayList)>& take, QString& error) {
    auto reader = ServerReader::open(address, error);
    if (!reader)
        return false;
    ServerFollower follower;
    return follower.readNew(*reader, take, error);
}

} // namespace journal
