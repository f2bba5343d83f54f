// The string list: line rules of a loaded text, the index error, loading from a file.

#include "platform/Errors.h"
#include "platform/StringList.h"
#include "tests/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::StringList;

using testfiles::writeFile;

namespace {

std::vector<std::string> linesOf(std::string_view bytes) {
    StringList list;
    list.loadFromBytes(bytes);
    return list.copiedLines();
}

QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::Exception& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

Q_DECLARE_METATYPE(std::vector<std::string>)

class TestStringList : public QObject {
    Q_OBJECT

private slots:
    void lineRules_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<std::string>>("lines");
        using V = std::vector<std::string>;
        QTest::newRow("empty text has no line") << QByteArray() << V{};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << V{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << V{"a", "b"};
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << V{"a", "b"};
        QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << V{"a", "", "b"};
        QTest::newRow("mixed styles") << QByteArray("a\r\nb\rc\nd") << V{"a", "b", "c", "d"};
        QTest::newRow("CR LF with a lone LF") << QByteArray("a\r\nb\nc\r\n") << V{"a", "b", "c"};
        QTest::newRow("CR LF with a lone CR") << QByteArray("a\r\nb\rc\r\n") << V{"a", "b", "c"};
        QTest::newRow("LF CR LF") << QByteArray("a\n\r\nb") << V{"a", "", "b"};
        QTest::newRow("last line without line end") << QByteArray("a\r\nb") << V{"a", "b"};
        QTest::newRow("only a line end") << QByteArray("\r\n") << V{""};
        QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nx\r\n\r\n") << V{"", "", "x", ""};
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << V{"a", "", "b"};
        QTest::newRow("NUL ends the text") << QByteArray("a\r\nb\0c\r\nd", 10) << V{"a", "b"};
        QTest::newRow("NUL first") << QByteArray("\0a\r\n", 4) << V{};
        QTest::newRow("NUL after a line end") << QByteArray("a\r\n\0b", 5) << V{"a"};
        QTest::newRow("blanks are not trimmed") << QByteArray(" a \t\r\n") << V{" a \t"};
        QTest::newRow("high bytes untouched")
            << QByteArray("\x5C\xE2\x5C\r\n\xFF") << V{"\x5C\xE2\x5C", "\xFF"};
    }
    void lineRules() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<std::string>, lines);
        QCOMPARE(linesOf(std::string_view(bytes.constData(), size_t(bytes.size()))), lines);
    }

    void fileGivesTheSameLinesAsBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("small") << QByteArray("t\r\n\n\rx\ry\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("with NUL") << QByteArray("a\nb\0c", 5);
        // Larger than the step at which a big file's pages are given back while it is split.
        QByteArray big;
        for (int i = 0; big.size() < (20 << 20); ++i)
            big += "line " + QByteArray::number(i) +
                   (i % 3 == 0   ? "\r\n"
                    : i % 3 == 1 ? "\n"
                                 : "\r");
        big += "last";
        QTest::newRow("20 MB, mixed line ends") << big;
    }
    void fileGivesTheSameLinesAsBytes() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.klt");
        writeFile(path, bytes);
        StringList list;
        list.loadFromFile(path);
        QCOMPARE(list.copiedLines(),
                 linesOf(std::string_view(bytes.constData(), size_t(bytes.size()))));
    }

    // Lines are found from every 64th line's place and from the line read last: read in any
    // order, forwards, backwards and across those places, each is the line that the text has;
    // an offset of the text gives its line.
    void readInAnyOrder_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray mixed;
        for (int i = 0; i < 1000; ++i)
            mixed += QByteArray(i % 7, char('a' + i % 26)) + (i % 4 == 0   ? "\r\n"
                                                              : i % 4 == 1 ? "\n"
                                                              : i % 4 == 2 ? "\r"
                                                                           : "\n\r");
        QTest::newRow("mixed line ends") << mixed;
        QTest::newRow("only LF") << QByteArray(300, '\n');
        QTest::newRow("only CR") << QByteArray(300, '\r');
        QTest::newRow("only CR LF") << QByteArray("\r\n").repeated(300);
    }
    void readInAnyOrder() {
        QFETCH(QByteArray, bytes);
        const std::string_view text(bytes.constData(), size_t(bytes.size()));
        // The lines by a plain walk of the rules.
        std::vector<std::string> want;
        std::vector<size_t> starts;
        for (size_t pos = 0; pos < text.size();) {
            size_t end = pos;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n')
                ++end;
            want.emplace_back(text.substr(pos, end - pos));
            starts.push_back(pos);
            pos = end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
                          text[end + 1] == '\n'
                      ? end + 2
                      : end + 1;
        }
        StringList list;
        list.loadFromBytes(text);
        QCOMPARE(list.count(), int(want.size()));
        std::vector<int> order;
        for (int i = list.count() - 1; i >= 0; --i)
            order.push_back(i);
        for (int i = 0; i < list.count(); i += 3)
            order.push_back(i);
        for (int i = 0; i < list.count(); ++i)
            order.push_back((i * 7919) % list.count());
        for (const int i : order)
            QCOMPARE(list.get(i), std::string_view(want[size_t(i)]));
        for (size_t k = 0; k < starts.size(); k += 5)
            QCOMPARE(list.lineOfOffset(starts[k]), int(k));
        QCOMPARE(list.lineOfOffset(text.size() + 1), list.count());

        // Appending to a loaded list keeps its lines and adds the new one, whatever it holds.
        list.append("x\r\ny");
        QCOMPARE(list.count(), int(want.size()) + 1);
        QCOMPARE(list.get(list.count() - 1), std::string_view("x\r\ny"));
        for (int i = 0; i < int(want.size()); i += 11)
            QCOMPARE(list.get(i), std::string_view(want[size_t(i)]));
    }

    // Appended lines of any length, a length past one byte's worth included, read back as
    // they were given, in any order.
    void appendedLines() {
        StringList list;
        std::vector<std::string> want;
        for (int i = 0; i < 500; ++i) {
            want.push_back(std::string(size_t(i * 37 % 300), char('a' + i % 26)));
            list.append(want.back());
        }
        for (int i = 499; i >= 0; i -= 2)
            QCOMPARE(list.get(i), std::string_view(want[size_t(i)]));
        QCOMPARE(list.copiedLines(), want);
    }

    // Lines appended from a loaded list: those that follow one another there are shared, any
    // other is copied; either way they read as the source's lines, also once the source has
    // been emptied or loaded anew, and after the list has taken copies of its own.
    void appendedFromALoadedList() {
        StringList source;
        source.loadFromBytes("a\r\nbb\nccc\rdddd\r\ne");
        StringList list;
        for (const int i : {1, 2, 3, 0, 4})
            list.appendLineOf(source, i);
        const std::vector<std::string> want{"bb", "ccc", "dddd", "a", "e"};
        QCOMPARE(list.copiedLines(), want);
        QCOMPARE(messageOf([&] { list.appendLineOf(source, 5); }),
                 QStringLiteral("List index out of bounds (5)"));
        QCOMPARE(list.count(), 5);
        // Shared lines are counted with their line ends, copies behind their lengths.
        StringList shared;
        shared.appendLineOf(source, 1);
        shared.appendLineOf(source, 2);
        QCOMPARE(shared.textBytes(), size_t(7)); // "bb\nccc\r"
        source.loadFromBytes("other\r\n");
        QCOMPARE(shared.copiedLines(), (std::vector<std::string>{"bb", "ccc"}));
        QCOMPARE(list.get(2), std::string_view("dddd"));
        source.clear();
        shared.ownLines();
        QCOMPARE(shared.copiedLines(), (std::vector<std::string>{"bb", "ccc"}));
        shared.append("x");
        QCOMPARE(shared.copiedLines(), (std::vector<std::string>{"bb", "ccc", "x"}));
        // From a list of appended lines, a line is copied.
        StringList copies;
        copies.appendLineOf(shared, 2);
        copies.appendLineOf(shared, 0);
        QCOMPARE(copies.copiedLines(), (std::vector<std::string>{"x", "bb"}));
        // Read in any order, across 64 lines.
        StringList many;
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += QByteArray::number(i) + "\n";
        source.loadFromBytes(std::string_view(text.constData(), size_t(text.size())));
        for (int i = 10; i < 300; ++i)
            many.appendLineOf(source, i);
        for (int i = many.count() - 1; i >= 0; i -= 7)
            QCOMPARE(many.get(i), std::string_view(std::to_string(i + 10)));
        // Lines 10 to 299 with their line ends: all but "0\n" to "9\n".
        QCOMPARE(many.textBytes(), size_t(text.size()) - 20);
        // Back and forth near its first line, which lies between two marks of the source.
        for (const int i : {0, 3, 60, 1, 0, 200, 2})
            QCOMPARE(many.get(i), std::string_view(std::to_string(i + 10)));
    }

    void indexError_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("-1 of an empty list") << 0 << -1;
        QTest::newRow("0 of an empty list") << 0 << 0;
        QTest::newRow("count") << 3 << 3;
        QTest::newRow("-1") << 3 << -1;
        QTest::newRow("far out") << 3 << 1000;
    }
    void indexError() {
        QFETCH(int, count);
        QFETCH(int, index);
        StringList list;
        for (int i = 0; i < count; ++i)
            list.append(std::to_string(i));
        QCOMPARE(messageOf([&] { list.get(index); }),
                 QStringLiteral("List index out of bounds (%1)").arg(index));
    }

    void readAppendClear() {
        StringList list;
        list.append("one");
        list.append("");
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.get(0), std::string_view("one"));
        QCOMPARE(list.get(1), std::string_view());
        list.clear();
        QCOMPARE(list.count(), 0);
    }

    void loadReplacesTheContent() {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.klt"), "new\r\n");
        StringList list;
        list.append("old");
        list.append("older");
        list.loadFromFile(dir.filePath("a.klt"));
        QCOMPARE(list.copiedLines(), std::vector<std::string>{"new"});
    }

    void openFailureKeepsTheContent_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing file, display name") << "gone.klt" << false << "gone.klt"
                                                    << "Cannot open file gone.klt";
        QTest::newRow("folder") << "d.klt" << true << "d.klt"
                                << "Cannot open file d.klt";
        QTest::newRow("no display name: the path") << "gone.klt" << false << ""
                                                   << "";
    }
    void openFailureKeepsTheContent() {
        QFETCH(QString, entry);
        QFETCH(bool, isFolder);
        QFETCH(QString, displayName);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath(entry);
        if (isFolder)
            QVERIFY(QDir(dir.path()).mkdir(entry));
        if (shown.isEmpty())
            shown = QStringLiteral("Cannot open file ") + path;
        StringList list;
        list.append("kept");
        QCOMPARE(messageOf([&] { list.loadFromFile(path, displayName); }), shown);
        QCOMPARE(list.copiedLines(), std::vector<std::string>{"kept"});
    }
};

QTEST_APPLESS_MAIN(TestStringList)
#include "test_stringlist.moc"
