// The school server's figures, on a PostgreSQL 15 server that the benchmark starts for itself
// (as the tests do): records sent per second from one spool, against the same spool sent to a
// journal folder in the same run; and the first page of the «Сейчас» and «Попытки» views on a
// server holding 1,000,000 attempts (ten answers each), quiet and while four senders keep
// adding records, against a primary-key lookup of one attempt's records in the same run.
//
//   bench_server [ATTEMPTS]   (1000000 unless given)

#include "../tests/server/PgServer.h"

#include "journal/FolderDestination.h"
#include "journal/Journal.h"
#include "journal/LiveJournal.h"
#include "journal/Record.h"
#include "journal/ServerDestination.h"
#include "journal/ServerReader.h"
#include "journal/ServerSchema.h"
#include "journal/ServerSource.h"
#include "journal/Spool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Turns a server URI into the parsed address that the journal calls take. qFatal ends the process
// on a URI that does not parse, so the dereference is reached only with a value present and
// callers need no check of their own.
journal::ServerAddress address(const QString& uri) {
    QString error;
    auto parsed = journal::ServerAddress::parse(uri, error);
    if (!parsed)
        qFatal("%s", qPrintable(error));
    return *parsed;
}

// An attempt's lines: a start, ten answers and a finish, all at the time given.
std::vector<QByteArray> attemptLines(int number, const QString& tag,
                                     const QDateTime& started = QDateTime::currentDateTime()) {
    // An eight-character tag and the number padded to 24 digits give a 32-character id, the length
    // of the md5 ids that fill() makes. Tag f0000002 with number 5 becomes f0000002, 23 zeros and
    // a 5. Uniqueness rests on the caller: the same tag and number give the same id again.
    const QString id = QStringLiteral("%1%2").arg(tag).arg(number, 24, 10, QLatin1Char('0'));
    // 10800 seconds is a fixed offset of UTC+3, so the ISO text ends in +03:00 whatever zone the
    // machine is set to.
    const QString time = started.toOffsetFromUtc(10800).toString(Qt::ISODate);
    std::vector<QByteArray> lines;
    journal::StartRecord start{id,
                               time,
                               QStringLiteral("pc07"),
                               QStringLiteral("lab"),
                               QStringLiteral("Иванова Анна"),
                               QStringLiteral("7Б"),
                               QStringLiteral("geo.klt"),
                               QStringLiteral("География"),
                               QString(64, u'a'),
                               10,
                               {},
                               QStringLiteral("1234123412")};
    // The order was left empty in the initializer above. Its ten entries have to agree with the
    // count of 10 given there and with the ten answers that follow.
    for (int q = 1; q <= 10; ++q)
        start.order.push_back(q);
    lines.push_back(journal::toJsonLine(start));
    for (int p = 1; p <= 10; ++p)
        lines.push_back(journal::toJsonLine(
            journal::AnswerRecord{id, time, p, p, 1 + p % 4, 1 + p % 3, p % 2 == 0, 4.5}));
    // The answers at even positions were flagged as right, five of ten, which is what the 5 and 50
    // here report. This line brings the attempt to 12 records, the number that main() divides and
    // counts by.
    lines.push_back(
        journal::toJsonLine(journal::FinishRecord{id, time, 5, 50, 3, QStringLiteral("00:01:10")}));
    return lines;
}

// Seconds for a journal to empty a spool of these lines into one destination.
double drain(const QString& spoolFolder, std::unique_ptr<journal::Destination> destination,
             const std::vector<QByteArray>& lines) {
    QString error;
    // The spool is named by the destination, so the name has to be read before the pointer is
    // moved away below. The journal later opens the same folder with the same destination and
    // finds these lines waiting.
    journal::Spool spool(spoolFolder, destination->spoolName());
    if (!spool.append(lines, error))
        qFatal("spool: %s", qPrintable(error));
    std::vector<std::unique_ptr<journal::Destination>> destinations;
    destinations.push_back(std::move(destination));
    // The clock starts once the spool is already filled, so writing the spool is left out of the
    // figure while the journal's own start-up is counted.
    QElapsedTimer timer;
    timer.start();
    journal::Journal journal(spoolFolder, std::move(destinations));
    // Both conditions must hold to leave the loop: nothing waiting in the spool, and the journal
    // confirming delivery. The second is asked only when the first is met. Polling in steps of
    // about a millisecond adds a little to the time, which is small beside a spool of some 50,000
    // records.
    while (journal.states().front().waiting > 0 || !journal.waitDelivered(1ms)) {
        // A reported error ends the benchmark at once; otherwise a destination that cannot deliver
        // would keep this loop turning forever.
        if (!journal.states().front().lastError.isEmpty())
            qFatal("sending: %s", qPrintable(journal.states().front().lastError));
        std::this_thread::sleep_for(1ms);
    }
    // Read before close(), so that shutting the journal down does not count as sending time.
    const double seconds = timer.nsecsElapsed() / 1e9;
    journal.close(journal::Journal::kExitLimit);
    return seconds;
}

// The result of timed(): both times are in milliseconds, and rows is what the query returned in
// the last round, not a sum over the rounds.
struct Timing {
    double median = 0;
    double worst = 0;
    int rows = 0;
};

// Runs the query repeatedly and times each call whole, including the destruction of the query's
// local objects. It needs at least one round, because the median and the worst are taken from the
// sorted list without a check for emptiness.
template <typename Query> Timing timed(Query query, int rounds = 21) {
    std::vector<double> ms;
    Timing timing;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        timing.rows = query();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // For the default 21 rounds this is index 10, the exact middle; for 5 rounds it is index 2. An
    // even count would give the upper of the two middle values.
    timing.median = ms[ms.size() / 2];
    timing.worst = ms.back();
    return timing;
}

// Fills the server with attempts spread over the last year, by the server itself: the records
// are what the program sends (a start, ten answers, a finish), their JSON built there.
void fill(PgServer& server, int attempts) {
    // The count goes into the SQL twice: as the length of the series and as the divisor that
    // spreads it over 365 days. With 1,000,000 attempts the starts lie about 31.5 seconds apart,
    // so some 228 of them fall within the last two hours. Row 1 is the newest and the last row is
    // a full year old.
    const QByteArray n = QByteArray::number(attempts);
    // Commits need not wait for the log to reach the disk, which speeds up the bulk load. The
    // setting belongs to a session, so each statement carries its own copy instead of relying on
    // an earlier one.
    const char* common = "SET synchronous_commit = off;";
    const QByteArray starts =
        QByteArray(common) +
        "INSERT INTO kelto.attempts (attempt, started, host, login, learner, learner_class, "
        "file, title, sha256, questions, record) "
        "SELECT a, t, h, 'lab', l, c, 'geo.klt', 'География', repeat('a', 64), 10, "
        "json_build_object('v', 1, 'type', 'start', 'attempt', a, 'time', t, 'host', h, "
        "'user', 'lab', 'learner', l, 'class', c, 'file', 'geo.klt', 'title', 'География', "
        "'sha256', repeat('a', 64), 'count', 10, 'order', '[1,2,3,4,5,6,7,8,9,10]'::json, "
        "'key', '1234123412') FROM (SELECT md5(i::text) a, "
        "now() - (i::double precision / " +
        n +
        ") * interval '365 days' t, "
        "'pc' || (i % 30) h, 'Ученик ' || (i % 900) l, (5 + i % 7) || 'Б' c "
        "FROM generate_series(1, " +
        n + ") i) s";
    // Pairs each stored attempt with positions 1 to 10. It reads kelto.attempts, as the finishes
    // do, so the starts have to be inserted first; the loop below keeps that order.
    const QByteArray answers =
        QByteArray(common) +
        "INSERT INTO kelto.answers (attempt, position, answered, question, chosen, "
        "right_option, correct, seconds, record) "
        "SELECT a.attempt, p, a.started, p, 1 + p % 4, 1 + p % 3, 1 + p % 4 = 1 + p % 3, 4.5, "
        "json_build_object('v', 1, 'type', 'answer', 'attempt', a.attempt, 'time', a.started, "
        "'position', p, 'question', p, 'chosen', 1 + p % 4, 'right', 1 + p % 3, 'correct', "
        "1 + p % 4 = 1 + p % 3, 'seconds', 4.5) "
        "FROM kelto.attempts a, generate_series(1, 10) p";
    const QByteArray finishes =
        QByteArray(common) +
        "INSERT INTO kelto.finishes (attempt, finished, correct, percent, grade, clock, record) "
        "SELECT attempt, started, 3, 30, 2, '00:01:10', json_build_object('v', 1, 'type', "
        "'finish', 'attempt', attempt, 'time', started, 'correct', 3, 'percent', 30, 'grade', "
        "2, 'clock', '00:01:10') FROM kelto.attempts";
    for (const QByteArray& sql : {starts, answers, finishes})
        if (!server.exec(sql.constData()))
            qFatal("fill: %s", qPrintable(server.log()));
    // Refreshes the planner's statistics and the visibility map after the bulk insert. VACUUM
    // cannot run inside a transaction block, so it is sent by itself.
    server.exec("VACUUM ANALYZE");
}

} // namespace

// The phases share one server and depend on their order: sending rates on an empty schema, then a
// rebuilt schema that is filled and upgraded, then the views quiet and under load, and last the
// full read, which also covers what the senders added.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int attempts = argc > 1 ? std::atoi(argv[1]) : 1000000;
    PgServer server;
    if (!server.init())
        qFatal("server: %s", qPrintable(server.log()));
    const QString uri = server.uri("postgres");
    QString error;

    // Records per second from one spool: 50,000 records (the spool of a lab's week offline).
    {
        // Holds the spools and journal folders of the five rounds and is removed at the end of
        // this block.
        QTemporaryDir scratch;
        if (!journal::initServer(address(uri), error))
            qFatal("%s", qPrintable(error));
        std::vector<double> toServer, toFolder;
        int round = 0;
        std::vector<QByteArray> lines;
        for (int i = 0; i < 5; ++i) {
            lines.clear();
            // 50000 / 12 is 4166 in whole numbers, so a round has 4166 attempts and 49,992
            // records.
            for (int a = 0; a < 50000 / 12; ++a) {
                // The tag counts on across rounds while the attempt number starts again at 0. Rows
                // from earlier rounds are still on the server, so the second round must bring new
                // ids: its first tag is 4167 in hexadecimal, 00001047.
                const auto more =
                    attemptLines(a, QStringLiteral("%1").arg(++round, 8, 16, QLatin1Char('0')));
                lines.insert(lines.end(), more.begin(), more.end());
            }
            // Both destinations receive the same lines in the same round, each from a fresh spool
            // folder, so nothing left from one run is counted in another.
            toServer.push_back(drain(scratch.path() + QStringLiteral("/s%1").arg(i),
                                     journal::serverDestination(uri), lines));
            toFolder.push_back(drain(scratch.path() + QStringLiteral("/f%1").arg(i),
                                     std::make_unique<journal::FolderDestination>(
                                         scratch.path() + QStringLiteral("/journal%1").arg(i),
                                         QStringLiteral("pc07"), QStringLiteral("lab")),
                                     lines));
        }
        std::sort(toServer.begin(), toServer.end());
        std::sort(toFolder.begin(), toFolder.end());
        // Index 2 is the median of the five sorted times. The lines left over from the last round
        // serve for the count because the rounds are equally long.
        const double serverRate = lines.size() / toServer[2];
        const double folderRate = lines.size() / toFolder[2];
        std::printf("sending from one spool (%zu records, median of 5):\n"
                    "  to the server  %.0f records/s\n"
                    "  to a folder    %.0f records/s (baseline)\n"
                    "  ratio server/folder: %.2f\n",
                    lines.size(), serverRate, folderRate, serverRate / folderRate);
        server.exec("TRUNCATE kelto.attempts, kelto.answers, kelto.finishes");
    }

    std::printf("filling the server with %d attempts...\n", attempts);
    std::fflush(stdout);
    // The schema is dropped and then created again with a last argument of 1, which leaves it
    // without the views' indexes. The fill therefore runs without their upkeep, and the later call
    // without that argument has a real upgrade to do.
    if (!server.exec("DROP SCHEMA kelto CASCADE") || !journal::initServer(address(uri), error, 1))
        qFatal("%s %s", qPrintable(server.log()), qPrintable(error));
    QElapsedTimer clock;
    clock.start();
    fill(server, attempts);
    std::printf("  filled in %.0f s\n", clock.elapsed() / 1000.0);
    clock.restart();
    // The views' indexes come with the upgrade: a real upgrade of a full server.
    if (!journal::initServer(address(uri), error))
        qFatal("%s", qPrintable(error));
    std::printf("  upgraded in place (the views' indexes) in %.1f s\n", clock.elapsed() / 1000.0);
    std::printf("  rows: %s attempts, %s answers, %s finishes\n",
                qPrintable(server.value("SELECT count(*) FROM kelto.attempts")),
                qPrintable(server.value("SELECT count(*) FROM kelto.answers")),
                qPrintable(server.value("SELECT count(*) FROM kelto.finishes")));
    // Run again after the upgrade, so that the timed queries start from current statistics and a
    // freshly vacuumed set of tables.
    server.exec("VACUUM ANALYZE");

    auto reader = journal::ServerReader::open(address(uri), error);
    if (!reader)
        qFatal("%s", qPrintable(error));
    const QByteArray one = server.value("SELECT attempt FROM kelto.attempts LIMIT 1").toLatin1();
    // Called once quiet and once under load. Both calls use the same reader and the same attempt
    // key, so the two reports can be compared directly.
    const auto measure = [&](const char* label) {
        QByteArrayList lines;
        const Timing now = timed([&] {
            // The two-hour limit is worked out anew in each round and so moves along with the
            // clock.
            if (!reader->attemptsSince(QDateTime::currentDateTimeUtc().addSecs(-2 * 3600), lines,
                                       error))
                qFatal("%s", qPrintable(error));
            return int(lines.size());
        });
        const Timing page = timed([&] {
            if (!reader->newestAttempts(100, lines, error))
                qFatal("%s", qPrintable(error));
            return int(lines.size());
        });
        const Timing lookup = timed([&] {
            journal::ServerResult result;
            if (!reader->connection().run(
                    "SELECT record FROM kelto.attempts WHERE attempt = $1 UNION ALL "
                    "SELECT record FROM kelto.answers WHERE attempt = $1 UNION ALL "
                    "SELECT record FROM kelto.finishes WHERE attempt = $1",
                    {one}, error, &result))
                qFatal("%s", qPrintable(error));
            // One start, ten answers and one finish. The number is a constant, and the report does
            // not print it.
            return 12;
        });
        // The ratios compare medians, but the limit is judged by the worst round of both views: a
        // single round of 201 ms gives "NOT met" however low the median is.
        std::printf("%s:\n"
                    "  «Сейчас» (attempts of the last 2 hours, %d records): median %.1f ms, "
                    "worst %.1f ms\n"
                    "  «Попытки» first page (100 newest attempts, %d records): median %.1f ms, "
                    "worst %.1f ms\n"
                    "  one attempt by its key (baseline): median %.2f ms\n"
                    "  ratios to the baseline: %.1f and %.1f; limit 200 ms: %s\n",
                    label, now.rows, now.median, now.worst, page.rows, page.median, page.worst,
                    lookup.median, now.median / lookup.median, page.median / lookup.median,
                    now.worst <= 200 && page.worst <= 200 ? "met" : "NOT met");
        std::fflush(stdout);
    };
    measure("quiet");
    {
        // The window's opening: the store holds the first pages when open() returns.
        size_t shown = 0;
        const Timing opening = timed(
            [&] {
                // A new journal and a new source in each round, so no round profits from pages
                // loaded by the one before. The journal is destroyed as the lambda returns, which
                // falls inside the measured time.
                journal::LiveJournal live;
                if (!live.open(journal::sourceFor(uri), error))
                    qFatal("%s", qPrintable(error));
                shown = live.store().attempts().size();
                return int(shown);
            },
            5);
        std::printf("  the window's opening, its first pages in the store (%zu attempts): "
                    "median %.1f ms, worst %.1f ms; limit 200 ms: %s\n",
                    shown, opening.median, opening.worst, opening.worst <= 200 ? "met" : "NOT met");
        std::fflush(stdout);
    }

    // Four senders adding records as fast as the server takes them, all the while.
    std::atomic<bool> stop{false};
    // Shared by the four threads, hence atomic. It grows by 12 for a delivery that reports
    // success; after a failed one the sender goes on to the next attempt.
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    // s is captured by value because the loop changes it while the threads are starting. It
    // becomes part of the tag, f0000000 to f0000003, which keeps the senders' ids apart although
    // each counts its attempts from 0.
    for (int s = 0; s < 4; ++s)
        senders.emplace_back([&, s] {
            journal::ServerDestination destination(address(uri));
            QString why;
            for (int a = 0; !stop; ++a) {
                // Attempts of the morning's lessons: the load is on the same tables and indexes,
                // and «Сейчас» keeps showing the same rows.
                if (destination.deliver(
                        attemptLines(a, QStringLiteral("f%1").arg(s, 7, 10, QLatin1Char('0')),
                                     QDateTime::currentDateTime().addSecs(-3 * 3600)),
                        why))
                    sent += 12;
            }
        });
    // Gives the senders time to connect and build up load before the first timed query.
    std::this_thread::sleep_for(1s);
    measure("loaded (four senders adding records)");
    // A sender looks at the flag between deliveries, so one already under way is finished first.
    // The joins make the total printed below final, and the threads must be joined before their
    // vector is destroyed.
    stop = true;
    for (std::thread& sender : senders)
        sender.join();
    std::printf("  the senders added %d records meanwhile\n", sent.load());

    // What the window reads after its first pages: every record, page by page.
    clock.restart();
    qint64 records = 0, bytes = 0;
    if (!journal::readServerRecords(
            address(uri),
            [&](QByteArrayList page) {
                // Pages are counted as they arrive and not kept, so the total does not build up in
                // memory here. The extra byte per record stands for a line end: three lines of 200
                // bytes count as 603.
                records += page.size();
                for (const QByteArray& line : page)
                    bytes += line.size() + 1;
            },
            error))
        qFatal("%s", qPrintable(error));
    std::printf("reading every record (what the window reads after its first pages, in steps): "
                "%lld records, %.0f MB "
                "in %.1f s, %.0f records/s\n",
                records, bytes / 1e6, clock.elapsed() / 1000.0, records * 1000.0 / clock.elapsed());
    return 0;
}
