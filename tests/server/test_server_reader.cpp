// Reading the journal back from a real server: the lines exactly as written, in the order they
// arrived, each once however the senders' transactions overlap; the queries of the «Сейчас»
// and «Попытки» views; and the live feed through LISTEN/NOTIFY, across a restart.

#include "AttemptLines.h"
#include "PgServer.h"

#include "journal/LiveJournal.h"
#include "journal/ServerAddress.h"
#include "journal/ServerDestination.h"
#include "journal/ServerReader.h"
#include "journal/ServerSchema.h"
#include "journal/ServerSource.h"

#include <QElapsedTimer>

#include <QTest>
#include <algorithm>

namespace {

journal::ServerAddress address(const QString& uri) {
    QString error;
    const auto parsed = journal::ServerAddress::parse(uri, error);
    if (!parsed)
        qFatal("%s: %s", qPrintable(uri), qPrintable(error));
    return *parsed;
}

QByteArrayList listOf(const std::vector<QByteArray>& lines) {
    return QByteArrayList(lines.begin(), lines.end());
}

// A sink that keeps every line it is handed.
class Collected : public journal::LineSink {
public:
    QByteArrayList got;
    QList<std::int64_t> firstLines;
    int skips = 0;
    void lines(journal::LineChunk&& chunk) override {
        firstLines << chunk.firstLine;
        const QByteArray text(chunk.text().data(), qsizetype(chunk.text().size()));
        for (const QByteArray& line : text.split('\n'))
            if (!line.isEmpty())
                got << line;
    }
    void skipped(const QString&, std::int64_t, const QString&) override { ++skips; }
    void otherFile(const QString&) override {}
};

} // namespace

class ServerReaderTest : public QObject {
    Q_OBJECT

private:
    PgServer m_server;
    int m_next = 0;
    QByteArrayList m_all; // every line delivered so far, in order

    std::vector<QByteArray> deliverAttempt(const QDateTime& started, int questions = 3) {
        auto lines = attemptlines::attempt(attemptlines::attemptId(++m_next, 0x4ead), questions,
                                           true, started);
        journal::ServerDestination destination(address(m_server.uri("postgres")));
        QString error;
        if (!destination.deliver(lines, error))
            qFatal("deliver: %s", qPrintable(error));
        m_all << listOf(lines);
        return lines;
    }
    QByteArrayList readAll() {
        QByteArrayList lines;
        QString error;
        if (!journal::readServerRecords(
                address(m_server.uri("postgres")), [&](QByteArrayList page) { lines << page; },
                error))
            qWarning("read: %s", qPrintable(error));
        return lines;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_server.init(), qPrintable(m_server.log()));
        QString error;
        QVERIFY2(journal::initServer(address(m_server.uri("postgres")), error), qPrintable(error));
    }

    void readsTheLinesAsWritten() {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        deliverAttempt(now.addSecs(-3 * 3600));
        deliverAttempt(now.addSecs(-3600), 5);
        deliverAttempt(now.addSecs(-600));
        QCOMPARE(readAll(), m_all);
    }

    // A record whose transaction commits after a later one's is still passed on, once.
    void overlappingTransactions() {
        QString error;
        auto opened = journal::ServerReader::open(address(m_server.uri("postgres")), error);
        QVERIFY2(opened, qPrintable(error));
        journal::ServerFollower follower;
        QByteArrayList seen;
        const auto take = [&](QByteArrayList page) { seen << page; };
        QVERIFY2(follower.readNew(*opened, take, error), qPrintable(error));
        QCOMPARE(seen, m_all);
        seen.clear();

        const auto slow = attemptlines::attempt(attemptlines::attemptId(++m_next, 0x4ead), 1, false,
                                                QDateTime::currentDateTimeUtc());
        PgServer::Connection holder = m_server.connect("postgres");
        QByteArray literal = slow[0];
        literal.replace('\'', "''");
        QVERIFY(holder.exec("BEGIN; SELECT kelto.add_records('" + literal + "')"));
        const auto fast = deliverAttempt(QDateTime::currentDateTimeUtc());
        QVERIFY2(follower.readNew(*opened, take, error), qPrintable(error));
        QCOMPARE(seen, listOf(fast));
        QVERIFY(holder.exec("COMMIT"));
        QVERIFY2(follower.readNew(*opened, take, error), qPrintable(error));
        QCOMPARE(seen, listOf(fast) << slow[0]);
        QVERIFY2(follower.readNew(*opened, take, error), qPrintable(error));
        QCOMPARE(seen, listOf(fast) << slow[0]);
        m_all << slow[0];
    }

    void viewQueries() {
        QVERIFY(m_server.exec("TRUNCATE kelto.attempts, kelto.answers, kelto.finishes"));
        m_all.clear();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto old = deliverAttempt(now.addSecs(-3 * 3600));
        const auto newest = deliverAttempt(now.addSecs(-60));
        const auto recent = deliverAttempt(now.addSecs(-3600), 4);
        QString error;
        auto reader = journal::ServerReader::open(address(m_server.uri("postgres")), error);
        QVERIFY2(reader, qPrintable(error));
        QByteArrayList lines;
        QVERIFY2(reader->attemptsSince(now.addSecs(-2 * 3600), lines, error), qPrintable(error));
        QCOMPARE(lines, listOf(newest) << listOf(recent));
        QVERIFY2(reader->newestAttempts(1, lines, error), qPrintable(error));
        QCOMPARE(lines, listOf(newest));
        QVERIFY2(reader->newestAttempts(2, lines, error), qPrintable(error));
        QCOMPARE(lines, listOf(newest) << listOf(recent));
        QVERIFY2(reader->newestAttempts(10, lines, error), qPrintable(error));
        QCOMPARE(lines, m_all);
    }

    // The server as the teacher's program reads it: the lines once, then what is new within
    // 2 s of its commit through the notification; after the server restarts, the source
    // connects again and misses nothing, repeats nothing.
    void liveSource() {
        if (m_all.isEmpty())
            deliverAttempt(QDateTime::currentDateTimeUtc());
        journal::ServerSource source(address(m_server.uri("postgres")));
        Collected sink;
        QString error;
        QVERIFY2(source.readNew(sink, journal::UnfinishedLines::Wait, error), qPrintable(error));
        QCOMPARE(sink.got, m_all);
        QVERIFY(!sink.firstLines.isEmpty());
        QCOMPARE(sink.firstLines.front(), 1);
        int changes = 0;
        QObject receiver;
        connect(&source, &journal::LineSource::changed, &receiver, [&] {
            ++changes;
            QString why;
            source.readNew(sink, journal::UnfinishedLines::Wait, why);
        });
        source.watch();
        QTRY_VERIFY_WITH_TIMEOUT(changes > 0, 5000); // listening
        deliverAttempt(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE_WITH_TIMEOUT(sink.got, m_all, 2000);

        QVERIFY2(m_server.stop(), qPrintable(m_server.log()));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        deliverAttempt(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE_WITH_TIMEOUT(sink.got, m_all, 15000);
        // That one may have come by a notification queued before the restart: a record
        // committed while the listener is still making its connection again comes when it
        // listens again, within its 5 s between tries.
        deliverAttempt(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE_WITH_TIMEOUT(sink.got, m_all, 7000);
        deliverAttempt(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE_WITH_TIMEOUT(sink.got, m_all, 2000);
        QCOMPARE(sink.skips, 0);
    }

    // The reader and store of the teacher's program over the server, as over a folder.
    void liveJournal() {
        journal::LiveJournal live;
        QString error;
        QVERIFY2(live.open(journal::sourceFor(m_server.uri("postgres")), error), qPrintable(error));
        const size_t before = live.store().attempts().size();
        const auto starts = std::count_if(m_all.begin(), m_all.end(), [](const QByteArray& line) {
            return line.contains("\"type\":\"start\"");
        });
        QCOMPARE(before, size_t(starts));
        live.follow();
        QTest::qWait(500);
        deliverAttempt(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE_WITH_TIMEOUT(live.store().attempts().size(), before + 1, 2000);
        QVERIFY(live.source()->describe().startsWith(QStringLiteral("сервер postgres@")));
    }

    // The window gets what the first pages of «Сейчас» and «Попытки» show at once, the rest
    // from the event loop after it, and no record twice.
    void firstPagesFirst() {
        QVERIFY(m_server.exec("TRUNCATE kelto.attempts, kelto.answers, kelto.finishes"));
        m_all.clear();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        journal::ServerDestination destination(address(m_server.uri("postgres")));
        std::vector<QByteArray> older;
        for (int a = 0; a < 250; ++a) {
            const auto lines = attemptlines::attempt(attemptlines::attemptId(a, 0x01d), 3, true,
                                                     now.addDays(-1).addSecs(a));
            older.insert(older.end(), lines.begin(), lines.end());
        }
        QString error;
        QVERIFY2(destination.deliver(older, error), qPrintable(error));
        for (int a = 0; a < 3; ++a)
            deliverAttempt(now.addSecs(-600 + a));
        journal::LiveJournal live;
        QVERIFY2(live.open(journal::sourceFor(m_server.uri("postgres")), error), qPrintable(error));
        // The current three and the newest of the rest, up to two hundred attempts.
        QCOMPARE(live.store().attempts().size(), size_t(200));
        live.follow();
        QTRY_COMPARE_WITH_TIMEOUT(live.store().attempts().size(), size_t(253), 2000);
        QCOMPARE(live.store().counts().repeats, std::uint64_t(0));
        QCOMPARE(live.store().counts().records, std::uint64_t(253 * 5));
    }

    void unusableAddress() {
        journal::LiveJournal live;
        QString error;
        QVERIFY(!live.open(journal::sourceFor(QStringLiteral("postgresql://teacher:pw@db/kelto")),
                           error));
        QVERIFY2(error.contains(QStringLiteral("~/.pgpass")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(ServerReaderTest)
#include "test_server_reader.moc"
