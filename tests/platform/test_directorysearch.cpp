// The topic menu's file services: pattern match, folder search in the file system's order, and
// the read of a file's first line with its input/output error.

#include "platform/DirectorySearch.h"
#include "platform/Errors.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

using testfiles::writeFile;

class TestDirectorySearch : public QObject {
    Q_OBJECT

private slots:
    void pattern_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("a.klt") << "a.klt" << true;
        QTest::newRow("upper case") << "X.KLT" << true;
        QTest::newRow("mixed case") << "b.Klt" << true;
        QTest::newRow("only the extension") << ".klt" << true;
        QTest::newRow("two dots") << "a.b.klt" << true;
        QTest::newRow("Cyrillic name") << "тест.klt" << true;
        QTest::newRow("longer extension") << "a.klt.bak" << false;
        QTest::newRow("no dot") << "aklt" << false;
        QTest::newRow("shorter extension") << "a.kl" << false;
        QTest::newRow("other extension") << "a.txt" << false;
    }
    void pattern() {
        QFETCH(QString, name);
        QFETCH(bool, matches);
        const QByteArray bytes = name.toUtf8();
        QCOMPARE(matchesPattern(std::string_view(bytes.constData(), size_t(bytes.size())), "*.klt"),
                 matches);
    }

    void wildcards() {
        QVERIFY(matchesPattern("abc", "a?c"));
        QVERIFY(!matchesPattern("ac", "a?c"));
        QVERIFY(matchesPattern("abc", "*"));
        QVERIFY(matchesPattern("", "*"));
        QVERIFY(matchesPattern("xaxbxc", "*a*b*c"));
        QVERIFY(!matchesPattern("xaxbx", "*a*b*c"));
    }

    // Every kind of entry matches and the file system's order is kept, not sorted.
    void searchKeepsTheFolderOrder() {
        QTemporaryDir dir;
        for (const char* name : {"z.klt", "a.KLT", "m.Klt", "notes.txt", "b.klt.bak", "k.klt"})
            writeFile(dir.filePath(name), "title\r\n");
        QVERIFY(QDir(dir.path()).mkdir("d.klt"));

        std::vector<std::string> expected;
        QDirIterator it(dir.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString name = it.next().section(u'/', -1);
            if (name.endsWith(QStringLiteral(".klt"), Qt::CaseInsensitive))
                expected.push_back(name.toStdString());
        }
        QCOMPARE(expected.size(), size_t(5));
        QCOMPARE(findEntries(dir.path(), "*.klt"), expected);
    }

    void missingFolderGivesNothing() {
        QTemporaryDir dir;
        QVERIFY(findEntries(dir.filePath("none"), "*.klt").empty());
    }

    void firstLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("CR LF") << QByteArray("Title\r\nrest") << QByteArray("Title");
        QTest::newRow("CR") << QByteArray("Title\rrest") << QByteArray("Title");
        QTest::newRow("LF ends the title too")
            << QByteArray("Title\nrest\r\n") << QByteArray("Title");
        QTest::newRow("byte 26") << QByteArray("Ti\x1atle") << QByteArray("Ti");
        QTest::newRow("NUL") << QByteArray("Ti\0tle", 6) << QByteArray("Ti");
        QTest::newRow("whole file without line end") << QByteArray("Title") << QByteArray("Title");
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        QTest::newRow("empty first line") << QByteArray("\r\nx") << QByteArray();
        QTest::newRow("blanks kept") << QByteArray("  T  \r\n") << QByteArray("  T  ");
        QTest::newRow("Windows-1251 bytes")
            << QByteArray("\xC3\xE5\xEE\xEC\xE5\xF2\xF0\xE8\xFF\r\n")
            << QByteArray("\xC3\xE5\xEE\xEC\xE5\xF2\xF0\xE8\xFF");
        // A title is at most 4 KiB; the rest of a longer first line is not read.
        const QByteArray title(4096, 'x');
        QTest::newRow("longer than a title") << QByteArray(10000, 'x') + "\r\ny" << title;
        QTest::newRow("line end right after a title") << title + "\r\ny" << title;
        QTest::newRow("line end inside a title") << title.left(4095) + "\ry" << title.left(4095);
    }
    void firstLine() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        writeFile(dir.filePath("t.klt"), bytes);
        QCOMPARE(QByteArray::fromStdString(readFirstLine(dir.filePath("t.klt"))), line);
    }

    void firstLineErrors_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder") << true << 5 << "File access denied";
        QTest::newRow("a missing file") << false << 2 << "File not found";
    }
    void firstLineErrors() {
        QFETCH(bool, folder);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        if (folder)
            QVERIFY(QDir(dir.path()).mkdir("d.klt"));
        try {
            readFirstLine(dir.filePath("d.klt"));
            QFAIL("no error");
        } catch (const EInOutError& error) {
            QCOMPARE(error.code(), code);
            QCOMPARE(error.message(), message);
        }
    }
};

QTEST_APPLESS_MAIN(TestDirectorySearch)
#include "test_directorysearch.moc"
