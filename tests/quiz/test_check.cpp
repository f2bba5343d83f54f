// kelto-check, run as the author runs it: one JSON line per file, fields in their order, and
// the exit status.

#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/TextEncoding.h"
#include "tests/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using testfiles::writeFile;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// workers, when set, is how many files the tool checks at once.
Run runCheck(const QString& workingDir, const QStringList& args, int workers = 0) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    if (workers > 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELTO_CHECK_WORKERS"), QString::number(workers));
        process.setProcessEnvironment(environment);
    }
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
                "\"error\": null, \"warnings\": [], \"path\": \"good.klt\", \"path_hex\": false, "
                "\"problems\": []}"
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
        QTest::newRow("only the title in UTF-8")
            << "mixed.klt"
            << QStringLiteral("Тема\r\n").toUtf8() +
                   testFile({Q, "a", A, "1", "2", "3", "4", K, "1"})
            << QJsonValue(QStringLiteral("Тема")) << QJsonValue(1) << QJsonValue("1") << null
            << QStringList{QStringLiteral(
                   "Строка 1: название записано в UTF-8, а остальной файл — нет: в меню название "
                   "будет верным, а в заголовке окна вопроса — искажённым.")}
            << 1; // the learner sees the garbled caption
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
        // The fields scripts rely on, and those added after them.
        QCOMPARE(report.keys(), (QStringList{"count", "error", "file", "key", "path", "path_hex",
                                             "problems", "questions", "title", "warnings"}));
        QVERIFY(run.out.startsWith("{\"file\": "));
        QVERIFY(run.out.contains("\"warnings\": ["));
        QVERIFY(run.out.indexOf("\"warnings\": ") < run.out.indexOf("\"path\": "));
        QCOMPARE(report["file"], QJsonValue(name));
        QCOMPARE(report["path"], QJsonValue(name));
        // An error among the problems is what fails the file, and only that.
        bool anyError = false;
        for (const QJsonValue& problem : report["problems"].toArray()) {
            const QString severity = problem["severity"].toString();
            QVERIFY2(severity == "error" || severity == "note", qPrintable(severity));
            QVERIFY(!problem["code"].toString().isEmpty());
            anyError = anyError || severity == "error";
        }
        QCOMPARE(anyError, exitCode == 1);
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
            "\"warnings\": [], \"path\": \"d.klt\""));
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

    void folder();
    void folderWithoutTests();
    void folderOnEveryCore_data();
    void folderOnEveryCore();
    void newTemplate();
    void preview();
    void fix();
    void unreadablePicture();
    void options_data();
    void options();
    void byteNames();
    void outOfMemory();

    void help() {
        QTemporaryDir dir;
        writePictures(dir);
        const Run run = runCheck(dir.path(), {"--help"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("Usage: kelto-check [FILE...]"));
        QVERIFY(run.out.contains("Exit status"));
    }
};

namespace {

QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> objects;
    QList<QByteArray> lines = out.split('\n');
    if (lines.takeLast() != QByteArray())
        qWarning("the output does not end with a line end");
    for (const QByteArray& line : lines)
        objects << parseLine(line);
    return objects;
}

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

// A named folder is checked as the menu would see it: its test files, then kelto.ref and
// default.bmp; an entry named like a test is still a file.
void TestCheck::folder() {
    QTemporaryDir dir;
    writeFile(dir.filePath("tests/good.klt"), testFile(kGoodTest));
    QVERIFY(QDir(dir.path()).mkdir("d.klt"));

    Run run = runCheck(dir.path(), {"tests"});
    QCOMPARE(run.exitCode, 1);
    QList<QJsonObject> lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["file"], QJsonValue("tests/good.klt"));
    QCOMPARE(lines[0]["error"], QJsonValue(QJsonValue::Null));
    // Question 1's picture is missing; question 2 falls back to default.bmp, missing as well,
    // which the folder's line says once for all its files.
    QCOMPARE(lines[0]["warnings"].toArray().size(), 1);
    QCOMPARE(lines[1].keys(), (QStringList{"error", "folder", "warnings"}));
    QCOMPARE(lines[1]["folder"], QJsonValue("tests"));
    const QStringList notes = lines[1]["warnings"].toVariant().toStringList();
    QCOMPARE(notes.size(), 2);
    QVERIFY(notes[0].contains(QStringLiteral("kelto.ref не читается")));
    QVERIFY(notes[0].contains(QStringLiteral("«Cannot open file kelto.ref.»")));
    QVERIFY(notes[1].contains(QStringLiteral("default.bmp не загружается")));

    // With its help file (in any case) and pictures, the folder is ready.
    writeFile(dir.filePath("tests/KELTO.REF"), "help\r\n");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(dir.filePath("tests/default.bmp"), "BMP"));
    QVERIFY(picture.save(dir.filePath("tests/tri.bmp"), "BMP"));
    run = runCheck(dir.path(), {"tests/"});
    QCOMPARE(run.exitCode, 0);
    lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["file"], QJsonValue("tests/good.klt"));
    QCOMPARE(lines[0]["warnings"].toArray().size(), 0);
    QCOMPARE(lines[1]["warnings"].toArray().size(), 0);

    run = runCheck(dir.path(), {"--text", "tests"});
    QCOMPARE(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    QVERIFY2(text.startsWith(QStringLiteral("tests/good.klt — «Геометрия», 2 вопроса\n  в порядке\n"
                                            "папка tests\n  kelto.ref и default.bmp на месте\n")),
             qPrintable(text));
    QVERIFY(
        text.endsWith(QStringLiteral("Итого: 1 файл, из них с ошибками 0; замечаний всего 0.\n")));

    // "d.klt" is what the menu would list, and stops there; "d.klt/" is a folder.
    run = runCheck(dir.path(), {"d.klt"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(jsonLines(run.out).value(0)["error"], QJsonValue("File access denied."));
    run = runCheck(dir.path(), {"d.klt/"});
    lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0]["folder"], QJsonValue("d.klt/"));
    QVERIFY(lines[0]["warnings"].toVariant().toStringList().value(0).contains(
        QStringLiteral("нет ни одного файла *.klt")));
    QCOMPARE(run.exitCode, 1); // no kelto.ref there

    run = runCheck(dir.path(), {"missing-folder/"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(jsonLines(run.out).value(0)["error"], QJsonValue("File not found."));
}

namespace {

// The lines in another encoding, made by the system's iconv (as a teacher's editor would).
QByteArray iconvBytes(const QStringList& lines, const char* encoding) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-t"), QString::fromLatin1(encoding)});
    iconv.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    iconv.closeWriteChannel();
    if (!iconv.waitForFinished(10000) || iconv.exitCode() != 0)
        qWarning("iconv failed for %s", encoding);
    return iconv.readAllStandardOutput();
}

// A folder of many test files of every kind the checker meets, without default.bmp (so that its
// absence is said in full by the first file in the menu's order that needs it, and pointed back
// to by the later ones): errors, notes, pictures that load (a BMP, an icon-free WMF and EMF) and
// that do not, text in UTF-8, UTF-16, KOI8-R and CP866, an empty file, a name that is not UTF-8,
// a folder and a pipe named like tests, and files far too long.
void writeMixedFolder(const QString& dir) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(dir + QStringLiteral("/tri.bmp"), "BMP"));
    for (const char* name : {"kvadrat.wmf", "krug.emf"})
        QVERIFY(QFile::copy(QStringLiteral(KELTO_SOURCE_DIR "/examples/") + name,
                            dir + QLatin1Char('/') + name));
    writeFile(dir + QStringLiteral("/broken.bmp"), "BM but not a bitmap");
    writeFile(dir + QStringLiteral("/broken.emf"), QByteArray(200, '\x01'));
    const auto question = [](const QString& text, const QString& pictureName = {}) {
        QStringList lines{Q};
        if (!pictureName.isEmpty())
            lines << P << pictureName;
        return lines << text << A << QStringList{"1", "2", "3", "4"};
    };
    const QStringList kinds[] = {
        QStringList{QStringLiteral("Хорошо")} + question("a", "tri.bmp") + question("b") +
            QStringList{K, "12"},
        QStringList{QStringLiteral("Рисунки")} + question("a", "kvadrat.wmf") +
            question("b", "krug.emf") + question("c", "net.bmp") + question("d", "broken.bmp") +
            question("e", "broken.emf") + question("f", "TRI.BMP") + question("g", "tri.bmp ") +
            QStringList{K, "1234123"},
        {QStringLiteral("Ключ"), Q, "a", A, "1", "2", "3", "4", Q, "b", A, "1", K, "1"},
        QStringList{QStringLiteral("Ответы")} + question("a") + QStringList{"5", ""} +
            QStringList{K, "9"},
        {QStringLiteral("Опечатка"), Q, "a", A, "1", "2", "3", "4", QStringLiteral("\\В\\"), "b", A,
         "1", "2", "3", "4", K, "11"},
        QStringList{"  "} + question("a", "tri.bmp") + QStringList{K, "3"},
        QStringList{QStringLiteral("Без ключа")} + question("a"),
    };
    const char* encodings[] = {"WINDOWS-1251", "WINDOWS-1251", "UTF-8",
                               "UTF-16",       "KOI8-R",       "CP866"};
    int n = 0;
    for (const char* encoding : encodings)
        for (const QStringList& kind : kinds) {
            for (int copy = 0; copy < 3; ++copy, ++n)
                writeFile(dir + QStringLiteral("/t%1.klt").arg(n, 3, 10, QLatin1Char('0')),
                          iconvBytes(kind, encoding));
        }
    // Files far too long for a test, each a great deal of checking.
    QStringList big{QStringLiteral("Большой")};
    for (int q = 0; q < 3000; ++q)
        big += question(QString::number(q), "tri.bmp");
    big << K << QString(3000, QLatin1Char('1'));
    for (const char* name : {"/big1.klt", "/big2.klt", "/big3.klt"})
        writeFile(dir + QLatin1String(name), testFile(big));
    writeFile(dir + QStringLiteral("/empty.klt"), "");
    writeFile(dir + QStringLiteral("/upper.KLT"), testFile(kGoodTest));
    const QByteArray name =
        QFile::encodeName(dir) + '/' +
        QByteArray::fromStdString(platform::toCp1251(QStringLiteral("Тест.klt")));
    std::FILE* out = std::fopen(name.constData(), "wb");
    QVERIFY(out);
    const QByteArray bytes = testFile(kGoodTest);
    QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out), size_t(bytes.size()));
    std::fclose(out);
    QVERIFY(QDir(dir).mkdir(QStringLiteral("d.klt")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.klt")).constData(), 0644), 0);
}

// The folder's *.klt entries in the menu's order, as its directory search gives them.
QStringList menuOrder(const QString& dir) {
    QStringList names;
    for (const std::string& name : platform::findEntries(dir, "*.klt"))
        names << platform::fromCp1251(name);
    return names;
}

} // namespace

// A folder's files are checked on every core at once, and the output is byte for byte what one
// file after another gives: the reports in the menu's order, the totals, the exit status, and
// default.bmp's absence said in full only by the first file that needs it.
void TestCheck::folderOnEveryCore_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("prefix"); // before each file's name in the report
    QTest::newRow("working directory, JSON") << QStringList{"--json"} << QString();
    QTest::newRow("working directory, text") << QStringList{"--text"} << QString();
    QTest::newRow("named folder, JSON") << QStringList{"--json", "mixed"} << "mixed/";
    QTest::newRow("named folder twice, text")
        << QStringList{"--text", "mixed", "mixed/"} << "mixed/";
}
void TestCheck::folderOnEveryCore() {
    QFETCH(QStringList, args);
    QFETCH(QString, prefix);
    QTemporaryDir dir;
    const QString folder = dir.filePath("mixed");
    QVERIFY(QDir().mkdir(folder));
    // A pipe and a name that is not UTF-8 are not for QTemporaryDir to remove.
    struct Unlinked {
        QByteArray folder;
        ~Unlinked() {
            for (const std::string& name :
                 {std::string("pipe.klt"), platform::toCp1251(QStringLiteral("Тест.klt"))})
                ::unlink((folder + '/' + QByteArray::fromStdString(name)).constData());
        }
    } unlinked{QFile::encodeName(folder)};
    writeMixedFolder(folder);
    const QStringList files = menuOrder(folder);
    QCOMPARE(files.size(), 7 * 6 * 3 + 8);
    const QString workingDir = prefix.isEmpty() ? folder : dir.path();

    const Run alone = runCheck(workingDir, args, 1);
    QCOMPARE(alone.exitCode, 1);
    QVERIFY(alone.err.isEmpty());
    for (const int workers : {2, 5, 16, 0}) { // 0: one per core of this machine
        const Run many = runCheck(workingDir, args, workers);
        QCOMPARE(many.exitCode, alone.exitCode);
        QCOMPARE(many.err, alone.err);
        if (many.out != alone.out) {
            // The first line that differs, for the log.
            const QList<QByteArray> a = alone.out.split('\n'), b = many.out.split('\n');
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                QVERIFY2(a[i] == b[i],
                         qPrintable(QStringLiteral("%1 workers, line %2:\n%3\n%4")
                                        .arg(workers)
                                        .arg(i + 1)
                                        .arg(QString::fromUtf8(a[i]), QString::fromUtf8(b[i]))));
            QCOMPARE(many.out.size(), alone.out.size());
        }
    }

    // Under a tight limit on memory the tool starts no more workers than fit, and runs out of
    // memory on no file.
    if (!sanitized()) {
        QProcess process;
        process.setWorkingDirectory(workingDir);
        process.start("/bin/sh",
                      QStringList{"-c", "ulimit -v 150000 && exec \"$0\" \"$@\"",
                                  QCoreApplication::applicationDirPath() + "/kelto-check"} +
                          args);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), alone.exitCode);
        QCOMPARE(process.readAllStandardOutput(), alone.out);
    }

    // What the one output says: every kind of report, in the menu's order.
    const QString out = QString::fromUtf8(alone.out);
    if (args[0] == QStringLiteral("--json")) {
        const QList<QJsonObject> lines = jsonLines(alone.out);
        QCOMPARE(lines.size(), files.size() + (prefix.isEmpty() ? 0 : 1));
        QSet<QString> codes;
        QString messages;
        int fullDefault = 0;
        int pointerDefault = 0;
        for (qsizetype i = 0; i < files.size(); ++i) {
            QCOMPARE(lines[i]["file"].toString(), prefix + files[i]);
            for (const QJsonValue& problem : lines[i]["problems"].toArray()) {
                codes << problem["code"].toString();
                messages += problem["message"].toString() + QLatin1Char('\n');
                if (problem["code"] == QJsonValue("default-picture-missing")) {
                    const bool full = problem["message"].toString().contains(
                        QStringLiteral("default.bmp не загружается"));
                    // The full form comes before every pointer back to it.
                    QVERIFY(full ? pointerDefault == 0 : fullDefault == 1);
                    (full ? fullDefault : pointerDefault) += 1;
                }
            }
        }
        for (const char* code :
             {"picture-missing", "picture-format", "picture-name-blank", "encoding-foreign",
              "answers-many", "title-empty", "key-digit-range"})
            QVERIFY2(codes.contains(QString::fromLatin1(code)), code);
        // A named folder says default.bmp once for all its files, in its own line.
        QCOMPARE(fullDefault, prefix.isEmpty() ? 1 : 0);
        QVERIFY(prefix.isEmpty() ? pointerDefault > 10 : pointerDefault == 0);
        // The pictures that load are not mentioned; a broken metafile is.
        QVERIFY(!messages.contains(QStringLiteral("kvadrat.wmf")));
        QVERIFY(!messages.contains(QStringLiteral("krug.emf")));
        QVERIFY(
            messages.contains(QStringLiteral("broken.emf не загружается (Metafile is not valid)")));
    } else {
        // Each file's first line, in the menu's order (once per time the folder is named).
        const int rounds = std::max(int(args.size()) - 1, 1);
        int seen = 0;
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            const QString file = prefix + files[seen % files.size()];
            if (seen < rounds * files.size() &&
                (line == file || line.startsWith(file + QStringLiteral(" — "))))
                ++seen;
        }
        QCOMPARE(seen, rounds * files.size());
        QCOMPARE(
            out.count(QStringLiteral("рисунок default.bmp не загружается"), Qt::CaseInsensitive),
            rounds);
        QVERIFY2(out.contains(QStringLiteral("\nИтого: %1 файл").arg(seen)),
                 qPrintable(out.right(200)));
    }
}

// A folder that holds no test file is an error: "Продолжить" in its empty menu shows an error
// box. Its notes are counted in the totals.
void TestCheck::folderWithoutTests() {
    QTemporaryDir dir;
    writePictures(dir);
    writeFile(dir.filePath("kelto.ref"), "help\r\n");
    Run run = runCheck(dir.path(), {"--text", "."});
    QCOMPARE(run.exitCode, 1);
    const QString text = QString::fromUtf8(run.out);
    QVERIFY2(text.contains(QStringLiteral(".: ошибка: В папке нет ни одного файла *.klt")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(
                 "Итого: 0 файлов, из них с ошибками 0; замечаний всего 1 (из них о папке 1).\n")),
             qPrintable(text));
    // The working directory as well, and in JSON its line says why.
    run = runCheck(dir.path(), {"--json"});
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0]["warnings"].toVariant().toStringList().value(0).contains(
        QStringLiteral("нет ни одного файла *.klt")));
}

// --new writes a test to start from, which the checker finds clean, and never overwrites.
void TestCheck::newTemplate() {
    QTemporaryDir dir;
    writePictures(dir);
    Run run = runCheck(dir.path(), {"--new", "new.klt"});
    QCOMPARE(run.exitCode, 0);
    QFile file(dir.filePath("new.klt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(bytes.contains("\r\n\\\xE8\\\r\n")); // the picture marker, in the note
    QVERIFY(!platform::looksLikeUtf8(bytes.toStdString()));

    run = runCheck(dir.path(), {"--json", "new.klt"});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject report = parseLine(run.out);
    QCOMPARE(report["count"], QJsonValue(2));
    QCOMPARE(report["problems"], QJsonValue(QJsonArray()));
    const QJsonArray questions = report["questions"].toArray();
    QCOMPARE(questions[0].toObject()["answers"].toArray().size(), 4);
    QCOMPARE(questions[1].toObject()["answers"].toArray().size(), 4);

    run = runCheck(dir.path(), {"--new", "new.klt"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.contains(QStringLiteral("уже есть").toUtf8()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// --preview shows each question in the file's order as the learner sees it.
void TestCheck::preview() {
    QTemporaryDir dir;
    writePictures(dir);
    QStringList lines = kGoodTest;
    lines[3] = "net.bmp";
    writeFile(dir.filePath("good.klt"), testFile(lines));
    Run run = runCheck(dir.path(), {"--preview", "good.klt"});
    QCOMPARE(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    QVERIFY2(text.startsWith(QStringLiteral("good.klt — «Геометрия»\n")), qPrintable(text));
    const qsizetype first = text.indexOf(QStringLiteral("Вопрос 1 (строки 2–10)\n"));
    const qsizetype second = text.indexOf(QStringLiteral("Вопрос 2 (строки 11–18)\n"));
    QVERIFY2(first > 0 && second > first, qPrintable(text));
    for (const QString& part :
         {QStringLiteral("  Сколько сторон у треугольника?\n"),
          QStringLiteral("  рисунок: net.bmp (строка 4) — не загружается (Cannot open file "
                         "net.bmp): сообщение об ошибке, вместо него default.bmp\n"),
          QStringLiteral("    1) Две (строка 7)\n"),
          QStringLiteral("  * 2) Три ← правильный (строка 8)\n"),
          QStringLiteral("  рисунок: default.bmp (своего рисунка нет) — загружается\n"),
          QStringLiteral("  Строка \"в кавычках\"\n  и обратная \\ черта\n"),
          QStringLiteral("  * 1) 1 ← правильный (строка 15)\n")})
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral("\n---\n") + text));
    QVERIFY(!run.out.contains('\x1b')); // no colours into a pipe

    writeFile(dir.filePath("bad.klt"), testFile({"T", Q, "a", A, "1", "2", "3", "4", K, "x"}));
    run = runCheck(dir.path(), {"--preview", "bad.klt"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(QString::fromUtf8(run.out).contains(
        QStringLiteral("тест не начнётся, сообщение программы: «'x' is not a valid integer "
                       "value.»")));
    QCOMPARE(runCheck(dir.path(), {"--preview"}).exitCode, 2);
}

// --fix repairs the marker lines whose intent is certain, converts to Windows-1251 with CR LF,
// and touches nothing else; a line it cannot decide is left and said.
void TestCheck::fix() {
    QTemporaryDir dir;
    writePictures(dir);
    const QStringList meant{QStringLiteral("Тема  "),
                            Q,
                            QStringLiteral("Текст с пробелом "),
                            A,
                            "1",
                            "2",
                            "3",
                            "4",
                            Q,
                            "b",
                            A,
                            " 1",
                            "2",
                            "3",
                            "4",
                            K,
                            "12"};
    QStringList written = meant;
    written[3] = QStringLiteral("\\O\\\t"); // a Latin capital and a tab
    written[8] = QStringLiteral("\\d\\");   // the other layout
    writeFile(dir.filePath("a.klt"), QStringList(written).join("\n").toUtf8() + "\n");
    const QByteArray original = QStringList(written).join("\n").toUtf8() + "\n";

    Run run = runCheck(dir.path(), {"--fix", "a.klt"});
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    for (const QString& part :
         {QStringLiteral("a.klt: кодировка UTF-8 → Windows-1251\n"),
          QStringLiteral("a.klt: концы строк → CR LF\n"),
          QStringLiteral("a.klt:4: «\\O\\\\x09» → «\\о\\»"),
          QStringLiteral("a.klt:9: «\\d\\» → «\\в\\»"), QStringLiteral("записано: a.fixed.klt")})
        QVERIFY2(out.contains(part), qPrintable(part + QStringLiteral("\n---\n") + out));
    QCOMPARE(out.count(QStringLiteral(" → «")), 2);
    QFile copy(dir.filePath("a.fixed.klt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), testFile(meant));
    QFile source(dir.filePath("a.klt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(source.readAll(), original);

    // Nothing to do: no copy.
    writeFile(dir.filePath("good.klt"), testFile(kGoodTest));
    run = runCheck(dir.path(), {"--fix", "good.klt"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("исправлять нечего").toUtf8()));
    QVERIFY(!QFile::exists(dir.filePath("good.fixed.klt")));

    // Text after a marker is for the author to split.
    writeFile(dir.filePath("t.klt"),
              testFile({"T", QStringLiteral("\\в\\ Вопрос?"), A, "1", "2", "3", "4", K, "1"}));
    run = runCheck(dir.path(), {"--fix", "t.klt", "gone.klt"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.contains(QStringLiteral("t.klt:2: не исправлено, решите сами").toUtf8()));
    QVERIFY(run.out.contains(QStringLiteral("gone.klt: ошибка: такого файла нет").toUtf8()));
    QVERIFY(!QFile::exists(dir.filePath("t.fixed.klt")));
}

// A picture that is there but may not be read: the advice says so, not to put it in the folder.
// Root may read anything, so then the checker runs as nobody.
void TestCheck::unreadablePicture() {
    QTemporaryDir dir;
    writePictures(dir);
    writeFile(dir.filePath("good.klt"), testFile(kGoodTest));
    QVERIFY(QFile::setPermissions(dir.filePath("tri.bmp"), {}));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check");
    if (::geteuid() == 0) {
        // The tool must be reachable by nobody: a copy in the folder.
        QVERIFY(QFile::copy(tool, dir.filePath("kelto-check")));
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), dir.filePath("kelto-check"),
                       QStringLiteral("--json"), QStringLiteral("good.klt")});
    } else {
        process.start(tool, {QStringLiteral("--json"), QStringLiteral("good.klt")});
    }
    QVERIFY(process.waitForFinished(30000));
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(process.exitCode() == 1, out + process.readAllStandardError());
    const QJsonArray problems = parseLine(out)["problems"].toArray();
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems[0]["code"], QJsonValue("picture-unreadable"));
    QVERIFY(problems[0]["advice"].toString().contains(QStringLiteral("нельзя прочесть")));
    QVERIFY(!problems[0]["advice"].toString().contains(QStringLiteral("положите")));
}

void TestCheck::options_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray("Usage: kelto-check [FILE...]\n");
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray("kelto-check 0.");
    QTest::newRow("--help wins over files")
        << QStringList{"good.klt", "--help"} << QByteArray("Usage: kelto-check");
}
void TestCheck::options() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    const Run run = runCheck(dir.path(), args);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(start), run.out.constData());
    QVERIFY(run.out.count('\n') >= 1);
}

// A name that is not UTF-8 (a Windows-1251 name from an archive) is opened by its bytes.
void TestCheck::byteNames() {
    QTemporaryDir dir;
    writePictures(dir);
    const QByteArray name =
        QByteArray::fromStdString(platform::toCp1251(QStringLiteral("Тест.klt")));
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    std::FILE* out = std::fopen(path.constData(), "wb");
    QVERIFY(out);
    const QByteArray bytes = testFile(kGoodTest);
    QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out), size_t(bytes.size()));
    std::fclose(out);

    // As an argument, through a shell that passes the bytes on.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start("/bin/sh", {"-c", "exec \"$0\" --json \"$(printf '\\322\\345\\361\\362.klt')\"",
                              QCoreApplication::applicationDirPath() + "/kelto-check"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QJsonObject report = parseLine(process.readAllStandardOutput());
    QCOMPARE(report["file"], QJsonValue(QStringLiteral("Тест.klt")));
    // The bytes as given, for a script to open the file by.
    QCOMPARE(report["path"], QJsonValue(QString::fromLatin1(name.toHex())));
    QCOMPARE(report["path_hex"], QJsonValue(true));
    QCOMPARE(report["title"], QJsonValue(QStringLiteral("Геометрия")));
    QCOMPARE(report["error"], QJsonValue(QJsonValue::Null));
    // And from the folder's own scan.
    const Run run = runCheck(dir.path(), {});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(parseLine(run.out)["file"], QJsonValue(QStringLiteral("Тест.klt")));

    // A file in a folder whose name is not UTF-8 finds its pictures there.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/' + name.chopped(4);
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    // Moved by their bytes: such a name has no QString form.
    QCOMPARE(std::rename(path.constData(), (folder + "/good.klt").constData()), 0);
    for (const char* picture : {"default.bmp", "tri.bmp"})
        QCOMPARE(std::rename(QFile::encodeName(dir.filePath(picture)).constData(),
                             (folder + '/' + picture).constData()),
                 0);
    process.start("/bin/sh",
                  {"-c", "exec \"$0\" --json \"$(printf '\\322\\345\\361\\362')/good.klt\"",
                   QCoreApplication::applicationDirPath() + "/kelto-check"});
    QVERIFY(process.waitForFinished(30000));
    const QJsonObject inFolder = parseLine(process.readAllStandardOutput());
    QCOMPARE(inFolder["file"], QJsonValue(QStringLiteral("Тест/good.klt")));
    QCOMPARE(inFolder["path"],
             QJsonValue(QString::fromLatin1((name.chopped(4) + "/good.klt").toHex())));
    QCOMPARE(inFolder["warnings"], QJsonValue(QJsonArray()));
    QCOMPARE(process.exitCode(), 0);
}

// A file too large for the memory left is that file's error; the reports before and after it
// are whole lines of JSON.
void TestCheck::outOfMemory() {
    if (sanitized())
        QSKIP("the address sanitizer needs more address space than the limit leaves");
    QTemporaryDir dir;
    writePictures(dir);
    writeFile(dir.filePath("a.klt"), testFile(kGoodTest));
    writeFile(dir.filePath("b.klt"), testFile(kGoodTest));
    {
        QFile big(dir.filePath("big.klt"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(200 * 1024 * 1024)); // sparse: costs no disk
    }
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start("/bin/sh", {"-c", "ulimit -v 150000 && exec \"$0\" --json a.klt big.klt b.klt",
                              QCoreApplication::applicationDirPath() + "/kelto-check"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QList<QJsonObject> lines = jsonLines(process.readAllStandardOutput());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0]["file"], QJsonValue("a.klt"));
    QCOMPARE(lines[0]["error"], QJsonValue(QJsonValue::Null));
    QCOMPARE(lines[1]["file"], QJsonValue("big.klt"));
    QCOMPARE(lines[1]["error"], QJsonValue("Out of memory."));
    QCOMPARE(lines[2]["file"], QJsonValue("b.klt"));
    QCOMPARE(lines[2]["error"], QJsonValue(QJsonValue::Null));
}

QTEST_GUILESS_MAIN(TestCheck)
#include "test_check.moc"
