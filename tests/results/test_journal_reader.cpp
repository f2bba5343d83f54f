// The journal's reader: each line judged on its own (torn, newer, no record, a record), records
// assembled into attempts with repeats dropped, and the folder read where it left off.

#include "journal/FolderSource.h"
#include "journal/JournalReader.h"
#include "journal/RecordLine.h"
#include "tests/results/SampleJournal.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

#include <sys/stat.h>

using namespace journal;

namespace {

// 32 hex digits in both cases, as the parser takes either. Rows below cut or replace this text
// inside a written line.
const QString kAttempt = QStringLiteral("0123456789abcdef0123456789ABCDEF");
// The length of a SHA-256 in hex; the letters themselves mean nothing.
const QString kSha = QString(64, u'a');

// A valid start record. The learner's name holds quotes and a backslash, so writing and reading it
// back goes through JSON's escapes. count, order and key must agree in length (3 here), or the
// parser refuses the line.
StartRecord start(const QString& attempt = kAttempt) {
    return {attempt,
            QStringLiteral("2026-03-05T09:15:30+03:00"),
            QStringLiteral("pc01"),
            QStringLiteral("ivanov"),
            QStringLiteral("Иванов \"Пётр\"\\"),
            QStringLiteral("7Б"),
            QStringLiteral("реки.klt"),
            QStringLiteral("Реки"),
            kSha,
            3,
            {2, 3, 1},
            QStringLiteral("421")};
}
// A valid right answer. The question number is the position again, so a single argument tells one
// answer of an attempt from another.
AnswerRecord answer(int position, const QString& attempt = kAttempt) {
    return {attempt, QStringLiteral("2026-03-05T09:16:00+03:00"), position, position, 2, 2, true,
            12.5};
}
// 2 right of 3 gives 66 percent, as the division drops the fraction.
FinishRecord finish(const QString& attempt = kAttempt) {
    return {
        attempt, QStringLiteral("2026-03-05T09:20:00+03:00"), 2, 66, 2, QStringLiteral("00:04:30")};
}

// The store's lists of moments, classes and tests say what its attempts say, each once.
void checkStartedLists(const JournalStore& store) {
    // startMoments runs parallel to attempts, index by index. An attempt without a start still
    // takes a place there, filled with kNoStart, or the indexes after it would shift.
    QCOMPARE(store.startMoments().size(), store.attempts().size());
    std::set<TextId> groups;
    std::set<std::pair<TextId, TextId>> tests;
    for (size_t i = 0; i < store.attempts().size(); ++i) {
        const Attempt& a = store.attempts()[i];
        QCOMPARE(store.startMoments()[i], a.hasStart ? a.start.utcSeconds : JournalStore::kNoStart);
        if (a.hasStart) {
            groups.insert(a.group);
            // A test is told by its title and hash together, so two files with one title but
            // different bytes count as two tests.
            tests.insert({a.title, a.sha256});
        }
    }
    const std::vector<TextId>& listed = store.startedGroups();
    QCOMPARE(std::set<TextId>(listed.begin(), listed.end()), groups);
    // The comparison as sets hides a group listed twice; the equal sizes rule that out. The tests
    // below are checked in the same two steps.
    QCOMPARE(listed.size(), groups.size());
    const auto& listedTests = store.startedTests();
    using Tests = std::set<std::pair<TextId, TextId>>;
    QCOMPARE(Tests(listedTests.begin(), listedTests.end()), tests);
    QCOMPARE(listedTests.size(), tests.size());
}

// The records as a journal file holds them, one to a line, the last line ended too.
QByteArray lines(const std::vector<Record>& records) {
    QByteArray out;
    for (const Record& r : records)
        out += toJsonLine(r) + '\n';
    return out;
}

// A sink that only keeps what a FolderSource hands it, so that a test sees the raw bytes and
// messages before records are made of them. It adds up over several readNew calls; a test that
// wants only the newest bytes clears text itself.
class Collect : public LineSink {
public:
    void lines(LineChunk&& chunk) override {
        text += QByteArray(chunk.text().data(), qsizetype(chunk.size));
        // 1 for a chunk at the start of a file, 0 for one that goes on from the chunk before it.
        firsts.push_back(chunk.firstLine);
    }
    void skipped(const QString& origin, std::int64_t line, const QString& why) override {
        notes << QStringLiteral("%1:%2:%3").arg(origin).arg(line).arg(why);
    }
    void otherFile(const QString& name) override { others << name; }
    QByteArray text;
    std::vector<std::int64_t> firsts;
    QStringList notes, others;
};

} // namespace

// Checks the reader from the inside out: first parseRecordLine, parseAttemptKey and
// parseRecordTime on single texts, then JournalStore fed by parseChunk, then FolderSource with a
// plain sink, and last readJournal, which joins them. Slots ending in _data make the rows for the
// slot of the same name. The folder tests keep one FolderSource across calls where they check what
// it remembers, and make a new one where a full reading is wanted.
class TestJournalReader : public QObject {
    Q_OBJECT
private slots:
    void eachRecordReadsBackAsWritten() {
        const std::vector<Record> records{start(), answer(1), finish()};
        for (const Record& written : records) {
            Record read;
            QCOMPARE(parseRecordLine(toJsonLine(written).toStdString(), read),
                     LineVerdict::Accepted);
            // Written again, the record read back is the same line: every field survived.
            QCOMPARE(toJsonLine(read), toJsonLine(written));
        }
    }

    // Most rows take one good line and change a single thing in it, so that a verdict has one
    // cause. The replacements rely on how toJsonLine spells a field, with no spaces: if that
    // changed, replace would find nothing and the line would stay good.
    void lineVerdicts_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("verdict");
        const QByteArray good = toJsonLine(answer(1));
        const int torn = int(LineVerdict::Torn), newer = int(LineVerdict::Newer),
                  invalid = int(LineVerdict::Invalid), ok = int(LineVerdict::Accepted);
        QTest::newRow("a record") << good << ok;
        QTest::newRow("with CR before the line end") << good + '\r' << ok;
        // An unknown field is passed over whole, with the array and object nested in it, and the
        // order of the fields does not matter.
        QTest::newRow("fields in another order, one unknown")
            << QByteArray("{\"type\":\"finish\",\"extra\":[1,{\"a\":2}],\"attempt\":\"") +
                   kAttempt.toLatin1() +
                   "\",\"v\":1,\"grade\":5,\"percent\":100,\"correct\":3,\"clock\":\"00:01:00\","
                   "\"time\":\"2026-03-05T06:00:00Z\"}"
            << ok;
        QTest::newRow("cut in a string") << good.left(30) << torn;
        // The - 1 takes the comma away too, so the line stops right after a complete value and not
        // in the middle of a text.
        QTest::newRow("cut after a value") << good.left(good.indexOf("\"right\"") - 1) << torn;
        // Every field is there and only the closing brace is gone; the line still counts as torn,
        // not as a record.
        QTest::newRow("cut before the last brace") << good.chopped(1) << torn;
        QTest::newRow("a key and a text written with escapes")
            << QByteArray(good).replace("\"v\"", "\"\\u0076\"").replace("answer", "\\u0061nswer")
            << ok;
        // This makes "type":"answer":9, which is broken JSON, so the line is torn and not merely
        // invalid.
        QTest::newRow("a text followed by a colon")
            << QByteArray(good).replace("\"answer\"", "\"answer\":9") << torn;
        // Each half is a good record, but a line may hold only one.
        QTest::newRow("two records on one line") << good + good << torn;
        QTest::newRow("garbage after the record") << good + " x" << torn;
        // The byte 0xFF never occurs in UTF-8. The line is torn although its braces and quotes are
        // all in place.
        QTest::newRow("bad UTF-8") << QByteArray("{\"v\":1,\"type\":\"\xff\"}") << torn;
        QTest::newRow("not JSON") << QByteArray("hello") << torn;
        // Good JSON, but a record has to be an object; anything else counts as torn.
        QTest::newRow("an array") << QByteArray("[1,2]") << torn;
        QTest::newRow("version 2") << QByteArray(good).replace("\"v\":1", "\"v\":2") << newer;
        // attempt is a number here, which version 1 would refuse. The verdict is still Newer, so
        // the version must be judged before the other fields.
        QTest::newRow("version 2 with fields of its own")
            << QByteArray("{\"v\":2,\"type\":\"answer\",\"attempt\":7,\"scores\":{}}") << newer;
        QTest::newRow("no version") << QByteArray(good).replace("\"v\":1,", "") << invalid;
        QTest::newRow("version 0") << QByteArray(good).replace("\"v\":1", "\"v\":0") << invalid;
        QTest::newRow("version as text")
            << QByteArray(good).replace("\"v\":1", "\"v\":\"1\"") << invalid;
        QTest::newRow("unknown type")
            << QByteArray(good).replace("\"answer\"", "\"pause\"") << invalid;
        QTest::newRow("a field missing")
            << QByteArray(good).replace("\"chosen\":2,", "") << invalid;
        QTest::newRow("attempt of 31 digits")
            << QByteArray(good).replace(kAttempt.toLatin1(), kAttempt.left(31).toLatin1())
            << invalid;
        QTest::newRow("attempt not hex")
            << QByteArray(good).replace(kAttempt.toLatin1(), QByteArray(32, 'g')) << invalid;
        // Positions count from 1, so 0 is out of range.
        QTest::newRow("position 0")
            << QByteArray(good).replace("\"position\":1", "\"position\":0") << invalid;
        QTest::newRow("correct as a number")
            << QByteArray(good).replace("\"correct\":true", "\"correct\":1") << invalid;
        QTest::newRow("negative seconds")
            << QByteArray(good).replace("\"seconds\":12.5", "\"seconds\":-1") << invalid;
        // The shape is right but February has no 30th day, so the calendar has to be checked as
        // well as the digits.
        QTest::newRow("a date that does not exist")
            << QByteArray(good).replace("2026-03-05", "2026-02-30") << invalid;
        QTest::newRow("time without offset") << QByteArray(good).replace("+03:00", "") << invalid;
        const QByteArray begin = toJsonLine(start());
        // count stays 3 while order has two entries; the record is refused as a whole.
        QTest::newRow("start: order shorter than count")
            << QByteArray(begin).replace("[2,3,1]", "[2,3]") << invalid;
        QTest::newRow("start: key not digits")
            << QByteArray(begin).replace("\"421\"", "\"4x1\"") << invalid;
        QTest::newRow("start: short hash")
            << QByteArray(begin).replace(kSha.toLatin1(), "abc") << invalid;
        // The clock needs two digits in each of its three parts; "4:30" has neither the hours nor
        // the leading zero.
        QTest::newRow("finish: bad clock")
            << QByteArray(toJsonLine(finish())).replace("00:04:30", "4:30") << invalid;
    }
    // A key is 32 hex digits: the first 16 make high and the last 16 make low. Rows for bad texts
    // carry zeros there, which are not compared.
    void attemptKeys_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("good");
        QTest::addColumn<quint64>("high");
        QTest::addColumn<quint64>("low");
        QTest::newRow("lower") << QStringLiteral("0123456789abcdef0123456789abcdef") << true
                               << quint64(0x0123456789abcdefull) << quint64(0x0123456789abcdefull);
        // Capital and small letters are mixed in the second half, and both halves have their top
        // bit set, which a signed step on the way would spoil.
        QTest::newRow("upper") << QStringLiteral("FEDCBA9876543210A0B1C2D3E4F5a6b7") << true
                               << quint64(0xfedcba9876543210ull) << quint64(0xa0b1c2d3e4f5a6b7ull);
        // Each byte next to the digits' and the letters' ranges, at every place.
        const QString good(32, u'7');
        // Eight characters at 32 places make 256 rows, so a check that misses a neighbour of a
        // range at just one place is still caught.
        for (const QChar c : QStringLiteral("/:@G`g \x7f"))
            for (int at = 0; at < 32; ++at) {
                QString hex = good;
                hex[at] = c;
                QTest::addRow("%c at %d", char(c.unicode()), at)
                    << hex << false << quint64(0) << quint64(0);
            }
        // Thirty-two bytes, the last two of them a letter of two.
        QTest::newRow("not ASCII") << QString(30, u'a') + u'ё' << false << quint64(0) << quint64(0);
        QTest::newRow("short") << QString(31, u'a') << false << quint64(0) << quint64(0);
    }
    void attemptKeys() {
        QFETCH(QString, hex);
        QFETCH(bool, good);
        const std::string bytes = hex.toStdString();
        AttemptKey key;
        QCOMPARE(parseAttemptKey(bytes, key), good);
        QFETCH(quint64, high);
        QFETCH(quint64, low);
        // After a refusal nothing is expected of the key's contents.
        if (good) {
            QCOMPARE(quint64(key.high), high);
            QCOMPARE(quint64(key.low), low);
        }
    }

    // toStdString copies the bytes as they are, so the row with bad UTF-8 reaches the parser
    // unchanged.
    void lineVerdicts() {
        QFETCH(QByteArray, line);
        QFETCH(int, verdict);
        Record record;
        QCOMPARE(int(parseRecordLine(line.toStdString(), record)), verdict);
    }

    // The offset is part of what is kept. 01:15:30+03:00 on 5 March is 22:15:30 UTC on 4 March,
    // yet the date shown has to stay the 5th. The row with a fraction expects the 250 milliseconds
    // to be dropped, not rounded.
    void recordTimesKeepTheMachinesClock_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("clock");
        QTest::newRow("east") << "2026-03-05T01:15:30+03:00" << qint64(1772662530) << "2026-03-05"
                              << "01:15:30";
        QTest::newRow("west, the day before in UTC's terms")
            << "2026-03-04T22:15:30-03:00" << qint64(1772673330) << "2026-03-04"
            << "22:15:30";
        QTest::newRow("UTC with a fraction")
            << "2024-02-29T23:59:59.250Z" << qint64(1709251199) << "2024-02-29"
            << "23:59:59";
    }
    void recordTimesKeepTheMachinesClock() {
        QFETCH(QString, text);
        QFETCH(qint64, utc);
        QFETCH(QString, date);
        QFETCH(QString, clock);
        const auto time = parseRecordTime(text.toStdString());
        QVERIFY(time);
        QCOMPARE(qint64(time->utcSeconds), utc);
        // Qt's own reading of the text confirms the number typed in the row.
        QCOMPARE(qint64(time->utcSeconds),
                 QDateTime::fromString(text, Qt::ISODateWithMs).toSecsSinceEpoch());
        // Both use the offset stored with the time, so the result does not depend on the time zone
        // of the computer that runs the test.
        QCOMPARE(localDate(*time), date);
        QCOMPARE(localClock(*time), clock);
    }

    void recordTimesThroughOneMemo() {
        // One reader's times in a row: a date read once stands for the times after it, a bad
        // one never does, and each time still agrees with a fresh reading of it.
        const QStringList texts{
            QStringLiteral("2026-03-05T01:15:30+03:00"), QStringLiteral("2026-03-05T23:59:60Z"),
            QStringLiteral("2026-02-30T10:00:00Z"),      QStringLiteral("2026-03-05T24:00:00Z"),
            QStringLiteral("2026-03-05 10:00:00-01:30"), QStringLiteral("2026-03-0"),
            QStringLiteral("2026-03-05T10:00"),          QStringLiteral("2024-02-29T00:00:00Z"),
            QStringLiteral("2024-02-29X00:00:00Z"),      QStringLiteral("2025-02-29T00:00:00Z"),
            QStringLiteral("2026-03-05T10:00:00+03:00")};
        // One memo serves all the texts, so their order matters: dates change, come back, and are
        // followed by bad ones. The row with X has the same ten date characters as the row before
        // it, so a remembered date must not hide the wrong separator.
        RecordDayMemo memo;
        for (const QString& text : texts) {
            const std::string bytes = text.toStdString();
            const auto fresh = parseRecordTime(bytes);
            const auto remembered = parseRecordTime(bytes, memo);
            // Agreement on whether there is a time comes first, as only then may both results be
            // dereferenced.
            QCOMPARE(bool(remembered), bool(fresh));
            if (fresh)
                QCOMPARE(*remembered, *fresh);
        }
        // The loop only shows that two readings agree, and both could be wrong alike; these three
        // lines pin the answers themselves. 10:00 at +03:00 is 07:00 UTC, which gives 1772694000.
        QVERIFY(!parseRecordTime("2026-02-30T10:00:00Z"));
        QVERIFY(!parseRecordTime("2025-02-29T00:00:00Z"));
        QCOMPARE(parseRecordTime("2026-03-05T10:00:00+03:00")->utcSeconds, 1772694000);
    }

    void storeAssemblesAttemptsAndDropsRepeats() {
        const QString other = QString(32, u'b');
        // Records of one attempt out of order and repeated, an answer whose attempt never
        // started, a torn line and a newer record between them.
        QByteArray text = lines({answer(2), start(), answer(1), answer(2), finish(), start(),
                                 finish(), answer(1, other)});
        text += "{\"v\":1,\"type\":\"ans\n";
        text += QByteArray(toJsonLine(answer(3))).replace("\"v\":1", "\"v\":2") + '\n';
        JournalStore store;
        store.add(parseChunk(QStringLiteral("pc01-ivanov.jsonl"), 1, text.toStdString(),
                             size_t(text.size()) + 0));
        // Only an attempt with a start counts as known. The answer of the other attempt is counted
        // in unknownAttemptRecords instead.
        QCOMPARE(store.knownAttempts(), 1u);
        // The second answer(2), the second start and the second finish.
        QCOMPARE(store.counts().repeats, 3u);
        QCOMPARE(store.counts().torn, 1u);
        QCOMPARE(store.counts().newer, 1u);
        QCOMPARE(store.unknownAttemptRecords(), 1u);
        const Attempt* a = store.find(attemptKey(kAttempt.toStdString()));
        QVERIFY(a && a->hasStart && a->finished);
        QCOMPARE(a->answers.size(), size_t(2));
        // Answers are kept by position, although answer 2 came before answer 1 and even before the
        // start.
        QCOMPARE(a->answers[0].position, 1);
        QCOMPARE(a->answers[1].position, 2);
        QCOMPARE(store.text(a->learner), QStringLiteral("Иванов \"Пётр\"\\"));
        // Only the torn line gives a warning; the newer record and the repeats show just as
        // numbers in the summary.
        QCOMPARE(store.warnings().size(), size_t(1));
        QCOMPARE(store.warnings()[0].text(),
                 QStringLiteral("pc01-ivanov.jsonl, строка 9: строка оборвана или испорчена, "
                                "пропущена"));
        QVERIFY(store.summary().contains(QStringLiteral("записей новой версии: 1")));
        QVERIFY(store.summary().contains(QStringLiteral("повторов: 3")));
        QVERIFY(store.summary().contains(QStringLiteral("записей неизвестных попыток: 1")));
    }

    void storeIsTheSameWhereverTheLinesAreCut() {
        // One attempt's records, out of order and with repeats (one of them later than every
        // record kept, which must not count as the attempt's newest moment), read as one chunk
        // and as two cut after each line: the second part meets an attempt already kept.
        AnswerRecord late = answer(2);
        // Later than the finish at 09:20, though it repeats position 2, which is already kept.
        late.time = QStringLiteral("2026-03-05T11:00:00+03:00");
        AnswerRecord chosenOther = answer(1);
        // Position 1 again with another choice. Whatever a repeat says, the record read first
        // stays.
        chosenOther.chosen = 4;
        const std::vector<Record> records{answer(2), start(),  answer(1), late,       finish(),
                                          start(),   finish(), answer(3), chosenOther};
        std::vector<std::string> lineTexts;
        for (const Record& r : records)
            lineTexts.push_back(toJsonLine(r).toStdString() + '\n');
        // Reads the same nine lines as two chunks of one file, cut after the given number of
        // lines. The second chunk has 0 as its first line, which means it goes on from the first.
        // With the cut at the end the second chunk is empty and must add nothing.
        auto read = [&](size_t cut) {
            auto part = [&](size_t from, size_t to) {
                std::string text;
                for (size_t i = from; i < to; ++i)
                    text += lineTexts[i];
                return text;
            };
            JournalStore store;
            const std::string first = part(0, cut), second = part(cut, lineTexts.size());
            store.add(parseChunk(QStringLiteral("pc01-ivanov.jsonl"), 1, first, first.size()));
            store.add(parseChunk(QStringLiteral("pc01-ivanov.jsonl"), 0, second, second.size()));
            return store;
        };
        const JournalStore whole = read(lineTexts.size());
        const Attempt* w = whole.find(attemptKey(kAttempt.toStdString()));
        QVERIFY(w && w->hasStart && w->finished);
        QCOMPARE(w->answers.size(), size_t(3));
        // Still the first answer's 2, not the 4 of the repeat.
        QCOMPARE(w->answers[0].chosen, 2);
        // Two starts, two finishes and five answers are nine records: 5 are kept and 4 are
        // repeats.
        QCOMPARE(w->records, 5u);
        QCOMPARE(whole.counts().repeats, 4u);
        // A cut of 1 leaves only an answer without its start in the first part; a cut of 8 leaves
        // only a repeat for the second.
        for (size_t cut = 1; cut < lineTexts.size(); ++cut) {
            const JournalStore store = read(cut);
            const Attempt* a = store.find(attemptKey(kAttempt.toStdString()));
            QVERIFY2(a, qPrintable(QString::number(cut)));
            QCOMPARE(a->records, w->records);
            QCOMPARE(a->lastUtc, w->lastUtc);
            QCOMPARE(a->start, w->start);
            QCOMPARE(a->finish, w->finish);
            QCOMPARE(a->order, w->order);
            QCOMPARE(a->keyDigits, w->keyDigits);
            // Text ids belong to the store that gave them, so each is turned into text by its own
            // store before comparing.
            QCOMPARE(store.text(a->learner), whole.text(w->learner));
            QCOMPARE(store.text(a->origin), QStringLiteral("pc01-ivanov.jsonl"));
            QCOMPARE(a->answers.size(), w->answers.size());
            for (size_t i = 0; i < a->answers.size(); ++i) {
                QCOMPARE(a->answers[i].position, w->answers[i].position);
                QCOMPARE(a->answers[i].chosen, w->answers[i].chosen);
            }
            QCOMPARE(store.counts().repeats, whole.counts().repeats);
            QCOMPARE(store.counts().records, whole.counts().records);
            QCOMPARE(store.knownAttempts(), 1u);
            // The first part's answer had no start yet; the second part brings it.
            QCOMPARE(store.unknownAttemptRecords(), 0u);
            checkStartedLists(store);
        }
    }

    void folderIsReadWhereItLeftOff() {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QByteArray whole = toJsonLine(answer(1));
        sample::append(folder, QStringLiteral("pc01-ivanov.jsonl"), lines({start()}));
        sample::append(folder, QStringLiteral("pc01-ivanov.jsonl"), whole.left(20));
        sample::append(folder, QStringLiteral("notes.txt"), "not a journal\n");
        // The same source serves all the calls below, as it is the one that remembers how far each
        // file was read.
        FolderSource source(folder);
        Collect sink;
        QString error;
        // With Wait the 20 bytes without a line end are held back and are not an error.
        QVERIFY(source.readNew(sink, UnfinishedLines::Wait, error));
        QCOMPARE(sink.text, lines({start()}));
        QCOMPARE(sink.others, QStringList{QStringLiteral("notes.txt")});
        // The rest of the line comes: the line is handed on whole, as line 2, and nothing
        // before it again.
        sample::append(folder, QStringLiteral("pc01-ivanov.jsonl"), whole.mid(20) + '\n');
        sink.text.clear();
        QVERIFY(source.readNew(sink, UnfinishedLines::Wait, error));
        QCOMPARE(sink.text, whole + '\n');
        // It goes on from the chunk before: the reader counts on from there.
        QCOMPARE(sink.firsts.back(), 0);
        // notes.txt is reported once, not again at each reading of the folder.
        QVERIFY(sink.others.size() == 1);
        // Nothing new: nothing read.
        sink.text.clear();
        QVERIFY(source.readNew(sink, UnfinishedLines::Wait, error));
        QVERIFY(sink.text.isEmpty());
        // A line without its end is taken when asked.
        sample::append(folder, QStringLiteral("pc02-petrov.jsonl"), whole.left(10));
        // With Take the ten bytes are handed on as they are, with no line end added.
        QVERIFY(source.readNew(sink, UnfinishedLines::Take, error));
        QCOMPARE(sink.text, whole.left(10));
    }

    void piecesHandOnEveryLineOnce_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("handedOn"); // when the last line without an end waits
        QTest::addColumn<bool>("longLine");
        // Lines of a kilobyte, then one whose end is shift bytes from where the first stretch
        // of the file that one thread reads ends, then enough lines for a few stretches more.
        const size_t stretch = FolderPieces::kPieceBytes;
        // length counts the line end too, so the lengths below add up to places in the file.
        auto line = [](size_t length, char fill) {
            return QByteArray(qsizetype(length - 1), fill) + '\n';
        };
        auto around = [&](long long shift) {
            QByteArray text;
            // One line fewer than would fit leaves 1000 to 1999 bytes for the next line to fill.
            // With a stretch of 10000 bytes there would be 9 lines of 1000, and then one of 1000 +
            // shift that ends exactly at 10000 + shift.
            const size_t lines = stretch / 1000 - 1;
            for (size_t i = 0; i < lines; ++i)
                text += line(1000, 'a');
            text += line(size_t(static_cast<long long>(stretch) + shift) - lines * 1000, 'b');
            // About 1.2 million bytes in lines of 150 to 246. Length and letter keep changing, so
            // a line lost, doubled or moved changes the text.
            for (int i = 0; i < 6000; ++i)
                text += line(150 + size_t(i % 97), char('c' + i % 5));
            return text;
        };
        for (const long long shift : {-2, -1, 0, 1, 2}) {
            const QByteArray text = around(shift);
            QTest::addRow("a line end %lld bytes from a stretch's end", shift)
                << text << text << false;
        }
        // A stretch whose only line end is one byte before its own end: the line after it
        // starts in that stretch, at its last byte.
        const QByteArray lastByte = line(stretch - 1, 'a') + line(stretch, 'b') + around(0);
        QTest::newRow("a line that starts with a stretch's last byte")
            << lastByte << lastByte << false;
        const QByteArray whole = around(0);
        QTest::newRow("the last line without its end") << whole + "{\"v\":1" << whole << false;
        // A line longer than a stretch, from a little after the file's start: dropped with one
        // word, and every line after it handed on.
        const QByteArray before = line(100, 'a'), after = around(1);
        QTest::newRow("a line longer than a stretch")
            << before + line(stretch + 5000, 'x') + after << before + after << true;
        // Even without a line end the text is already too long to be a record, so it is reported
        // at once and not held back to wait.
        QTest::newRow("a line longer than a stretch at the end")
            << before + QByteArray(qsizetype(2 * stretch), 'x') << before << true;
    }
    void piecesHandOnEveryLineOnce() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, handedOn);
        QFETCH(bool, longLine);
        QTemporaryDir dir;
        const QString name = QStringLiteral("pc01-ivanov.jsonl");
        sample::append(dir.path(), name, text);
        FolderSource source(dir.path());
        Collect sink;
        QString error;
        QVERIFY(source.readNew(sink, UnfinishedLines::Wait, error));
        QCOMPARE(sink.text.size(), handedOn.size());
        // The texts run to megabytes, so the sizes are compared first for a readable message, and
        // the bytes with QVERIFY, which does not print them.
        QVERIFY(sink.text == handedOn);
        // The first chunk starts the file's count of lines; the others go on from it.
        QCOMPARE(sink.firsts.front(), 1);
        QVERIFY(std::all_of(sink.firsts.begin() + 1, sink.firsts.end(),
                            [](std::int64_t first) { return first == 0; }));
        // The source gives -1 as the line, as it does not know the number; the warnings of
        // readJournal do carry one.
        const QStringList tooLong{name +
                                  QStringLiteral(":-1:строка длиннее любой записи, пропущена")};
        QCOMPARE(sink.notes, longLine ? tooLong : QStringList{});
        // The rest comes: only what was not handed on before is, whole.
        sink.text.clear();
        sample::append(dir.path(), name, "}\n");
        QVERIFY(source.readNew(sink, UnfinishedLines::Wait, error));
        // Where a line was held back, its start comes now together with the new bytes; where
        // nothing was, only the new bytes come. After a dropped line the text has a gap, so this
        // sum does not hold.
        if (!longLine)
            QVERIFY(sink.text == text.mid(handedOn.size()) + "}\n");
    }

    void replacedFileIsReadAgainAndItsRepeatsDropped() {
        QTemporaryDir dir;
        const QString name = QStringLiteral("pc01-ivanov.jsonl");
        sample::append(dir.path(), name, lines({start(), answer(1), answer(2)}));
        FolderSource source(dir.path());
        JournalStore store;
        QString error;
        // One thread, and a last line without its end is left for later.
        QVERIFY(readJournal(source, store, {UnfinishedLines::Wait, 1}, error));
        // Another file under the name, shorter than what was read of the first.
        QFile::remove(dir.filePath(name));
        sample::append(dir.path(), name, lines({start(), answer(3)}));
        QVERIFY(readJournal(source, store, {UnfinishedLines::Wait, 1}, error));
        // The second start is the one repeat. Answer 3 is new and joins the two answers kept from
        // the first file, as reading a file again takes nothing out of the store.
        QCOMPARE(store.counts().repeats, 1u);
        QCOMPARE(store.find(attemptKey(kAttempt.toStdString()))->answers.size(), size_t(3));
    }

    void strangeEntriesDoNotStopTheReading() {
        QTemporaryDir dir;
        // Opening a pipe for reading blocks until someone writes to it, so the source has to see
        // what it is first, or the test would hang here.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.jsonl"))), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old.jsonl")));
        sample::append(dir.path(), QStringLiteral("pc01-ivanov.jsonl"), lines({start()}));
        // A line far longer than any record, then a good one.
        sample::append(dir.path(), QStringLiteral("pc02-petrov.jsonl"),
                       QByteArray(3 * 1024 * 1024, 'x') + '\n' + lines({start(QString(32, u'c'))}));
        // The long line runs through several threads' stretches of the file.
        for (const int threads : {1, 4}) {
            // A new source and store for each number of threads, so both readings start from
            // nothing and have to give the same warnings in the same order.
            FolderSource source(dir.path());
            JournalStore store;
            QString error;
            QVERIFY(readJournal(source, store, {UnfinishedLines::Take, threads}, error));
            QCOMPARE(store.knownAttempts(), 2u);
            QStringList notes;
            for (const auto& w : store.warnings())
                notes << w.text();
            // In the files' order.
            QCOMPARE(notes,
                     QStringList({QStringLiteral("old.jsonl: не обычный файл, пропущен"),
                                  QStringLiteral("pc02-petrov.jsonl, строка 1: строка длиннее "
                                                 "любой записи, пропущена"),
                                  QStringLiteral("pipe.jsonl: не обычный файл, пропущен")}));
            // Nothing of the long line is read as lines of its own.
            QCOMPARE(store.counts().lines, 2u);
            QCOMPARE(store.counts().torn, 0u);
        }
    }

    void missingFolderIsAnError() {
        FolderSource source(QStringLiteral("/nonexistent/journal"));
        JournalStore store;
        QString error;
        QVERIFY(!readJournal(source, store, {}, error));
        // Only the beginning is compared, as the reason that follows the colon may be worded
        // differently from system to system.
        QVERIFY(error.startsWith(QStringLiteral("Папку журнала /nonexistent/journal нельзя "
                                                "прочитать: ")));
    }

    void threadsChangeNothing() {
        // Many chunks: more than one per thread.
        QTemporaryDir dir;
        // A fixed seed, so that a failure comes back with the same journal.
        std::mt19937_64 random(7);
        const sample::Test test{QStringLiteral("Реки"), QStringLiteral("реки.klt"), kSha,
                                QStringLiteral("4213")};
        std::vector<sample::Attempt> attempts;
        // Three machines get 2000 attempts each. An attempt is 6 lines (a start, four answers, a
        // finish), so a file has 12000 lines, and pc1's has the torn one besides.
        for (int i = 0; i < 6000; ++i)
            attempts.push_back(sample::makeAttempt(
                random, test, QStringLiteral("pc%1").arg(i % 3), QStringLiteral("u"),
                QStringLiteral("Имя %1").arg(i % 50), {}, 1772662530 + i * 60, 180, 0.7));
        sample::writeAll(dir.path(), attempts);
        sample::append(dir.path(), QStringLiteral("pc1-u.jsonl"), "torn\n");
        auto read = [&](int threads) {
            FolderSource source(dir.path());
            JournalStore store;
            QString error;
            readJournal(source, store, {UnfinishedLines::Take, threads}, error);
            return store;
        };
        // The reading with one thread is the measure for the one with eight; order of attempts,
        // counts and warnings must all come out alike.
        const JournalStore one = read(1), many = read(8);
        QCOMPARE(one.knownAttempts(), 6000u);
        checkStartedLists(one);
        checkStartedLists(many);
        QCOMPARE(many.knownAttempts(), one.knownAttempts());
        QCOMPARE(many.counts().records, one.counts().records);
        QCOMPARE(many.summary(), one.summary());
        QCOMPARE(many.warnings()[0].text(), one.warnings()[0].text());
        // The torn line is numbered after every line of its file, across the chunks.
        QFile file(dir.filePath(QStringLiteral("pc1-u.jsonl")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The torn line was appended last and has its line end, so the number of line ends is its
        // line number.
        const qsizetype lines = file.readAll().count('\n');
        // Guards the test itself: a file of one stretch would not be shared between threads and
        // would prove nothing.
        QVERIFY(file.size() > qint64(FolderPieces::kPieceBytes));
        QCOMPARE(many.warnings()[0].text(),
                 QStringLiteral("pc1-u.jsonl, строка %1: строка оборвана или испорчена, пропущена")
                     .arg(lines));
        // Attempts cut by a chunk's end are joined whole, whichever thread read each part.
        QCOMPARE(many.attempts().size(), one.attempts().size());
        // Attempts are compared by index, so their order in the store must not depend on which
        // thread finished first.
        for (size_t i = 0; i < one.attempts().size(); ++i) {
            const Attempt &m = many.attempts()[i], &o = one.attempts()[i];
            QCOMPARE(m.key, o.key);
            QCOMPARE(m.answeredRight(), o.answeredRight());
            QCOMPARE(m.answers.size(), o.answers.size());
            QCOMPARE(m.records, o.records);
            QCOMPARE(m.lastUtc, o.lastUtc);
            QCOMPARE(m.finished, o.finished);
            QCOMPARE(many.text(m.learner), one.text(o.learner));
            QCOMPARE(m.order, o.order);
        }
    }
};

// Runs with a core application object and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestJournalReader)
#include "test_journal_reader.moc"
