// The topic menu's file services: pattern match, folder search in name order, and
// the read of a file's first line with its input/output error. The names a search reads serve
// the letter-case fallback of the pictures until the folder changes.

#include "platform/DirectorySearch.h"
#include "platform/Errors.h"
#include "platform/TestFileName.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // Every kind of entry matches, and the names come in name order without regard to case
    // (upper-case UTF-16 units, a name that is not UTF-8 read as Windows-1251), whatever order
    // they were created in.
    void searchListsInNameOrder_data() {
        QTest::addColumn<QByteArrayList>("created");
        QTest::addColumn<QByteArrayList>("listed");
        QTest::newRow("letters without regard to case")
            << QByteArrayList{"z.klt", "a.KLT", "M.klt", "b.Klt", "k.klt"}
            << QByteArrayList{"a.KLT", "b.Klt", "k.klt", "M.klt", "z.klt"};
        // In upper case "_" (5F) follows the letters; by bytes it stands before "a" (61).
        QTest::newRow("underscore after the letters") << QByteArrayList{"_x.klt", "b.klt", "A.klt"}
                                                      << QByteArrayList{"A.klt", "b.klt", "_x.klt"};
        QTest::newRow("digits before letters, a shorter name first")
            << QByteArrayList{"b.klt", "10.klt", "ab.klt", "a.klt", "2.klt"}
            << QByteArrayList{"10.klt", "2.klt", "a.klt", "ab.klt", "b.klt"};
        // Ё is U+0401, before А (U+0410); я and Я are one letter.
        QTest::newRow("Cyrillic in UTF-8")
            << QByteArrayList{"я.klt", "ёж.klt", "Б.klt", "а.klt", "Ю.klt"}
            << QByteArrayList{"ёж.klt", "а.klt", "Б.klt", "Ю.klt", "я.klt"};
        // C1 is Б and E2 is в in Windows-1251: they sort among the UTF-8 names as those letters.
        QTest::newRow("Windows-1251 names among UTF-8 ones")
            << QByteArrayList{"г.klt", "\xe2.klt", "а.klt", "\xc1.klt"}
            << QByteArrayList{"а.klt", "\xc1.klt", "\xe2.klt", "г.klt"};
        QTest::newRow("names that differ only in case by their bytes")
            << QByteArrayList{"b.klt", "a.klt", "A.klt", "B.KLT"}
            << QByteArrayList{"A.klt", "a.klt", "B.KLT", "b.klt"};
        QTest::newRow("a folder and files, other names left out")
            << QByteArrayList{"d.klt/", "notes.txt", "c.klt", "b.klt.bak", "E.klt"}
            << QByteArrayList{"c.klt", "d.klt", "E.klt"};
    }
    void searchListsInNameOrder() {
        QFETCH(QByteArrayList, created);
        QFETCH(QByteArrayList, listed);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        for (const QByteArray& name : created) {
            if (name.endsWith('/')) {
                QCOMPARE(::mkdir((folder + name.chopped(1)).constData(), 0755), 0);
                continue;
            }
            const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY2(fd >= 0, name.constData());
            ::close(fd);
        }
        std::vector<std::string> expected;
        for (const QByteArray& name : listed)
            expected.push_back(name.toStdString());
        QCOMPARE(findEntries(dir.path(), "*.klt"), expected);
        // Asked for, every name read comes too, matching or not.
        std::vector<std::string> every;
        QCOMPARE(findEntries(dir.path(), "*.klt", nullptr, &every), expected);
        std::vector<std::string> names;
        for (const QByteArray& name : created)
            names.push_back((name.endsWith('/') ? name.chopped(1) : name).toStdString());
        std::sort(every.begin(), every.end());
        std::sort(names.begin(), names.end());
        QCOMPARE(every, names);
    }

    void keptListingServesTheFallbackUntilTheFolderChanges() {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.klt")), "x");
        const std::string folder = QFile::encodeName(dir.path()).toStdString();
        struct stat before {};
        QCOMPARE(::stat(folder.c_str(), &before), 0);
        std::vector<std::string> every;
        findEntries(dir.path(), "*.klt", nullptr, &every);
        // A name that the kept listing holds is found by it, without a read of the folder: here
        // one that is not on disk.
        every.push_back("Picture.BMP");
        keepFolderListing(folder, before, every);
        QCOMPARE(resolveTestFilePath("picture.bmp", dir.path()), folder + "/Picture.BMP");
        // A folder changed since is read again (its time set apart, as a clock that ticks
        // coarsely may give the change the same time).
        writeFile(dir.filePath(QStringLiteral("b.klt")), "x");
        const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec + 2, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
        QCOMPARE(resolveTestFilePath("picture.bmp", dir.path()), folder + "/picture.bmp");
        QCOMPARE(resolveTestFilePath("B.KLT", dir.path()), folder + "/b.klt");
        forgetFolderListings();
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
