// kelto-check, run as the author runs it: one JSON line per file, fields in their order, and
// the exit status.

#include "platform/Cp1251.h"
#include "tests/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testfiles::writeFile;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCheck(const QString& workingDir, const QStringList& args) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check"), args);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A test file written here in UTF-8, stored as the program reads it: Windows-1251, CR LF.
QByteArray testFile(const QStringList& lines, const QByteArray& lineEnd = "\r\n") {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromStdString(platform::toCp1251(line)) + lineEnd;
    return bytes;
}

// The pictures that the fixtures name, so that only the notes under test appear.
void writePictures(const QTemporaryDir& dir) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (const char* name : {"default.bmp", "tri.bmp"})
        QVERIFY(picture.save(dir.filePath(name), "BMP"));
}

const QString Q = QStringLiteral("\\в\\");
const QString P = QStringLiteral("\\и\\");
const QString A = QStringLiteral("\\о\\");
const QString K = QStringLiteral("\\к\\");

const QStringList kGoodTest{QStringLiteral("Геометрия"),
                            Q,
                            P,
                            "tri.bmp",
                            QStringLiteral("Сколько сторон у треугольника?"),
                            A,
                            QStringLiteral("Две"),
                            QStringLiteral("Три"),
                            QStringLiteral("Четыре"),
                            QStringLiteral("Пять"),
                            Q,
                            QStringLiteral("Строка \"в кавычках\""),
                            QStringLiteral("и обратная \\ черта"),
                            A,
                            "1",
                            "2",
                            "3",
                            "4",
                            K,
                            "21"};

QJsonObject parseLine(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << line << error.errorString();
    return doc.object();
}

} // namespace

class TestCheck : public QObject {
    Q_OBJECT

private slots:
    void exactLine() {
        QTemporaryDir dir;
        writePictures(dir);
        writeFile(dir.filePath("good.klt"), testFile(kGoodTest));
        const Run run = runCheck(dir.path(), {"good.klt"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(
            QString::fromUtf8(run.out),
            QStringLiteral(
                "{\"file\": \"good.klt\", \"title\": \"Геометрия\", \"count\": 2, \"key\": \"21\", "
                "\"questions\": [{\"text\": [\"Сколько сторон у треугольника?\"], "
                "\"answers\": [\"Две\", \"Три\", \"Четыре\", \"Пять\"], \"picture\": \"tri.bmp\"}, "
                "{\"text\": [\"Строка \\\"в кавычках\\\"\", \"и обратная \\\\ черта\"], "
                "\"answers\": [\"1\", \"2\", \"3\", \"4\"], \"picture\": \"default.bmp\"}], "
                "\"error\": null, \"warnings\": []}"
                "\n"));
        QVERIFY(run.err.isEmpty());
    }

    void oneFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // an empty name's entry is a folder when null
        QTest::addColumn<QJsonValue>("title");
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<QJsonValue>("key");
        QTest::addColumn<QJsonValue>("error");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("exitCode");
        const QJsonValue null(QJsonValue::Null);

        QTest::newRow("key digits outside 1..4, answer lines not four")
            << "warn.klt" << testFile({"T", Q,   "a", A, "1", "2", "3", Q,   "b", A,   "1", "2",
                                       "3", "4", "5", Q, "c", A,   "1", "2", "3", "4", K,   "703"})
            << QJsonValue("T") << QJsonValue(3) << QJsonValue("703") << null
            << QStringList{QStringLiteral("Вопрос 1: цифра ключа 7 не от 1 до 4, ни один ответ "
                                          "не будет засчитан как правильный."),
                           QStringLiteral("Вопрос 1: строк ответов 3, а нужно четыре; вопрос не "
                                          "удастся показать целиком."),
                           QStringLiteral("Вопрос 2: цифра ключа 0 не от 1 до 4, ни один ответ "
                                          "не будет засчитан как правильный."),
                           QStringLiteral("Вопрос 2: строк ответов 5, а показаны будут только "
                                          "первые четыре.")}
            << 1; // question 1's fourth option is an error box when it is shown
        QTest::newRow("pictures that cannot be loaded")
            << "pics.klt"
            << testFile({"T", Q,         P,   "pic.gif", "a", A,   "1", "2", "3", "4", Q,
                         P,   "net.bmp", "b", A,         "1", "2", "3", "4", K,   "12"})
            << QJsonValue("T") << QJsonValue(2) << QJsonValue("12") << null
            << QStringList{QStringLiteral("Вопрос 1: рисунок pic.gif не загружается (Unknown "
                                          "picture file extension (.gif)); вместо него будет "
                                          "показан default.bmp."),
                           QStringLiteral("Вопрос 2: рисунок net.bmp не загружается (Cannot open "
                                          "file net.bmp); при показе вопроса будет сообщение "
                                          "об ошибке, а вместо рисунка — default.bmp.")}
            << 1; // net.bmp is an error box when question 2 is shown
        QTest::newRow("key character not a digit")
            << "badkey.klt" << testFile({"T", Q, "a", A, "1", Q, "b", A, "1", K, "1x"})
            << QJsonValue("T") << QJsonValue(2) << QJsonValue("1x")
            << QJsonValue("'x' is not a valid integer value.") << QStringList{} << 1;
        QTest::newRow("key line too short")
            << "short.klt" << testFile({"T", Q, "a", A, "1", Q, "b", A, "1", K, "1"})
            << QJsonValue("T") << QJsonValue(2) << QJsonValue("1")
            << QJsonValue("'' is not a valid integer value.") << QStringList{} << 1;
        QTest::newRow("no key marker")
            << "nokey.klt" << testFile({"T", Q, "a", A, "1", "2"}) << QJsonValue("T") << null
            << null << QJsonValue("List index out of bounds (6)") << QStringList{} << 1;
        QTest::newRow("no question")
            << "none.klt" << testFile({"T", K, "1"}) << QJsonValue("T") << QJsonValue(0)
            << QJsonValue("1") << QJsonValue(QStringLiteral("В тесте нет ни одного вопроса."))
            << QStringList{} << 1;
        QTest::newRow("empty file")
            << "empty.klt" << QByteArray("") << QJsonValue("") << null << null
            << QJsonValue("List index out of bounds (0)") << QStringList{} << 1;
        QTest::newRow("LF line ends: the title is the first line")
            << "lf.klt" << testFile({"Title", Q, "a", A, "1", "2", "3", "4", K, "4"}, "\n")
            << QJsonValue("Title") << QJsonValue(1) << QJsonValue("4") << null << QStringList{}
            << 0;
        QTest::newRow("a folder named like a test")
            << "d.klt" << QByteArray() << null << null << null << QJsonValue("File access denied.")
            << QStringList{} << 1;
        QTest::newRow("a missing file") << "gone.klt" << QByteArray() << null << null << null
                                        << QJsonValue("File not found.") << QStringList{} << 1;
        QTest::newRow("a name the menu would not list")
            << "notes.txt" << testFile({"T", Q, "a", A, "1", "2", "3", "4", K, "1"})
            << QJsonValue("T") << QJsonValue(1) << QJsonValue("1") << null
            << QStringList{QStringLiteral(
                   "Имя файла не оканчивается на .klt: в меню тем его не будет.")}
            << 0;
    }
    void oneFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QJsonValue, title);
        QFETCH(QJsonValue, count);
        QFETCH(QJsonValue, key);
        QFETCH(QJsonValue, error);
        QFETCH(QStringList, warnings);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        writePictures(dir);
        if (name == QStringLiteral("d.klt"))
            QVERIFY(QDir(dir.path()).mkdir(name));
        else if (name != QStringLiteral("gone.klt"))
            writeFile(dir.filePath(name), bytes);

        const Run run = runCheck(dir.path(), {name});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.count('\n'), 1);
        const QJsonObject report = parseLine(run.out);
        QCOMPARE(report.keys().size(), 7);
        QCOMPARE(report["file"], QJsonValue(name));
        QCOMPARE(report["title"], title);
        QCOMPARE(report["count"], count);
        QCOMPARE(report["key"], key);
        QCOMPARE(report["error"], error);
        QCOMPARE(report["questions"].isNull(), !error.isNull());
        if (error.isNull())
            QCOMPARE(report["questions"].toArray().size(), count.toInt());
        QCOMPARE(report["warnings"].toVariant().toStringList(), warnings);
    }

    // Without FILE: every test file of the working directory, in the menu's order.
    void workingDirectory() {
        QTemporaryDir dir;
        writePictures(dir);
        writeFile(dir.filePath("good.klt"), testFile(kGoodTest));
        writeFile(dir.filePath("OTHER.KLT"),
                  testFile({"Other", Q, "a", A, "1", "2", "3", "4", K, "3"}));
        writeFile(dir.filePath("skip.txt"), testFile(kGoodTest));

        Run run = runCheck(dir.path(), {});
        QCOMPARE(run.exitCode, 0);
        QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QStringList files;
        for (const QByteArray& line : lines)
            files << parseLine(line)["file"].toString();
        QStringList expected;
        for (const QString& entry : QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted))
            if (entry.endsWith(QStringLiteral(".klt"), Qt::CaseInsensitive))
                expected << entry;
        QCOMPARE(files, expected);

        // A folder that the menu would stop at is reported at its place, and fails the run.
        QVERIFY(QDir(dir.path()).mkdir("d.klt"));
        run = runCheck(dir.path(), {});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.count('\n'), 3);
        QVERIFY(run.out.contains(
            "{\"file\": \"d.klt\", \"title\": null, \"count\": null, \"key\": null, "
            "\"questions\": null, \"error\": \"File access denied.\", "
            "\"warnings\": []}"));
    }

    void exitStatus_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("lines");
        QTest::newRow("every file starts") << QStringList{"good.klt", "good.klt"} << 0 << 2;
        QTest::newRow("one would not start") << QStringList{"good.klt", "gone.klt"} << 1 << 2;
        QTest::newRow("unknown option") << QStringList{"--bogus", "good.klt"} << 2 << 0;
        QTest::newRow("a file named like an option after --")
            << QStringList{"--", "-x.klt"} << 1 << 1;
    }
    void exitStatus() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(int, lines);
        QTemporaryDir dir;
        writePictures(dir);
        writeFile(dir.filePath("good.klt"), testFile(kGoodTest));
        const Run run = runCheck(dir.path(), args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.count('\n'), lines);
        if (exitCode == 2)
            QVERIFY(run.err.contains("--bogus"));
    }

    void help() {
        QTemporaryDir dir;
        writePictures(dir);
        const Run run = runCheck(dir.path(), {"--help"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("Usage: kelto-check [FILE...]"));
        QVERIFY(run.out.contains("Exit status"));
    }
};

QTEST_GUILESS_MAIN(TestCheck)
#include "test_check.moc"
