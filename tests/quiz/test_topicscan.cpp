// The topic scan: the folder's order, names in any case, titles up to the first line end, and
// entries that cannot be read reported and skipped.

#include "platform/DirectorySearch.h"
#include "platform/Errors.h"
#include "quiz/TopicScan.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quiz;

using testfiles::writeFile;

// Runs the topic scan over throwaway folders and takes the expected order from
// platform::findEntries on the same folder, as a folder's own order differs between file systems.
// scanTopics is checked by its whole result, forEachTopicEntry by its two callbacks, which fill
// one list so that topics and failures keep their places.
class TestTopicScan : public QObject {
    Q_OBJECT

private slots:
    void scan() {
        QTemporaryDir dir;
        const std::map<std::string, QByteArray> files{
            {"algebra.klt", "\xC0\xEB\xE3\xE5\xE1\xF0\xE0\r\n\\\xE2\\\r\n"}, // "Алгебра"
            {"PHYSICS.KLT", "Physics\nline 2\nline 3\n"},
            {"cr.Klt", "Old Mac file\rline 2\r"},
            {"empty.klt", ""},
            {"blank-title.klt", "\r\n\\\xE2\\\r\n"},
            {"readme.txt", "not a test\r\n"},
        };
        for (const auto& [name, bytes] : files)
            writeFile(dir.filePath(QString::fromStdString(name)), bytes);
        // A directory that matches the mask is found like a file but cannot be read as one, which
        // gives the single error expected below.
        QVERIFY(QDir(dir.path()).mkdir("d.klt"));

        QStringList errors;
        const std::vector<Topic> topics = scanTopics(
            dir.path(), [&](const platform::Exception& error) { errors << error.message(); });

        QCOMPARE(errors, QStringList{"File access denied"});
        // The folder's own order, less the folder that could not be read.
        std::vector<std::string> expectedOrder = platform::findEntries(dir.path(), "*.klt");
        // Five names are left: the six files less readme.txt, which the mask does not match.
        std::erase(expectedOrder, "d.klt");
        QCOMPARE(topics.size(), expectedOrder.size());
        QCOMPARE(topics.size(), size_t(5));
        // Titles are compared as the file's own Windows-1251 bytes, unconverted. An empty file and
        // one that starts with a line end still give a topic, with an empty title.
        const std::map<std::string, std::string> titles{
            {"algebra.klt", "\xC0\xEB\xE3\xE5\xE1\xF0\xE0"},
            {"PHYSICS.KLT", "Physics"},
            {"cr.Klt", "Old Mac file"},
            {"empty.klt", ""},
            {"blank-title.klt", ""}};
        for (size_t i = 0; i < topics.size(); ++i) {
            QCOMPARE(topics[i].file, expectedOrder[i]);
            QCOMPARE(topics[i].title, titles.at(topics[i].file));
        }
    }

    // Entries come one by one in the folder's order, failures at their place.
    void entriesInOrderWithFailuresAtTheirPlace() {
        QTemporaryDir dir;
        for (const char* name : {"a.klt", "b.klt", "c.klt"})
            writeFile(dir.filePath(name), QByteArray(name) + "\r\n");
        QVERIFY(QDir(dir.path()).mkdir("x.klt"));
        QVERIFY(QDir(dir.path()).mkdir("y.KLT"));

        std::vector<std::string> seen;
        forEachTopicEntry(
            dir.path(),
            [&](Topic&& topic) {
                // The file's only line is its own name. A failed comparison returns from the
                // lambda before push_back, so the entry is then missing from seen as well.
                QCOMPARE(topic.title, topic.file);
                seen.push_back(topic.file);
            },
            [&](const std::string& file, const platform::Exception& error) {
                QCOMPARE(error.message(), QStringLiteral("File access denied"));
                seen.push_back(file);
            });
        QCOMPARE(seen, platform::findEntries(dir.path(), "*.klt"));
        QCOMPARE(seen.size(), size_t(5));
    }

    void emptyFolder() {
        QTemporaryDir dir;
        int errors = 0;
        QVERIFY(scanTopics(dir.path(), [&](const platform::Exception&) { ++errors; }).empty());
        QCOMPARE(errors, 0);
    }
};

QTEST_APPLESS_MAIN(TestTopicScan)
#include "test_topicscan.moc"
