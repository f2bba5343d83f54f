// The error classes' messages, the input/output error's code table and the error box's full
// stop rule.

#include "platform/ErrorText.h"
#include "platform/Errors.h"

#include <QTest>
#include <cerrno>

using namespace platform;

// Checks the texts and codes of the error classes, and the two functions that prepare a message
// for the learner: learnerLine, which adds an explanation, and withFullStop, which closes the
// sentence. A slot whose name ends in _data fills a table, and Qt Test then runs the slot of the
// same name once for each row, fetching the columns by name. The error objects are built directly
// rather than thrown, and no row opens a file. Several message texts are fed on into learnerLine,
// so a change in the wording must keep both tables in step.
class TestErrors : public QObject {
    Q_OBJECT

private slots:
    // The constructors and message() already run while this table is filled; the slot below only
    // compares two finished strings.
    void messages_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("index -1") << EListError(-1).message() << "List index out of bounds (-1)";
        QTest::newRow("index 21") << EListError(21).message() << "List index out of bounds (21)";
        QTest::newRow("open") << EFOpenError("kelto.ref").message() << "Cannot open file kelto.ref";
        QTest::newRow("open, Cyrillic name")
            << EFOpenError(QStringLiteral("тест.klt")).message() << "Cannot open file тест.klt";
        QTest::newRow("convert x")
            << EConvertError("x").message() << "'x' is not a valid integer value";
        // A null string must still give the pair of quotes with nothing between them. The same
        // text comes back in learnerLines as the key that is too short.
        QTest::newRow("convert nothing")
            << EConvertError(QString()).message() << "'' is not a valid integer value";
        QTest::newRow("too large") << EFileTooLarge().message() << "Файл теста больше 256 МБ";
        QTest::newRow("folder") << EFolderOpenError("/x/y").message()
                                << "Не удаётся открыть папку /x/y";
    }
    void messages() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(message, expected);
    }

    // Below every message the error box tells the learner, in Russian, what it means and to
    // tell the teacher; the program's own messages are Russian already and get only the latter.
    void learnerLines_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        // The leading space joins this to the explanation before it. The rows that expect the
        // request alone spell it out without the space, so a line must not begin with a blank.
        const QString tell = QStringLiteral(" Сообщите учителю.");
        QTest::newRow("index error")
            << EListError(-1).message()
            << "В папке нет тестов, или в файле теста не хватает строк." + tell;
        QTest::newRow("open error") << EFOpenError("kelto.ref").message()
                                    << "Нужный программе файл не найден или не открывается." + tell;
        QTest::newRow("access denied")
            << EInOutError(5).message()
            << "Файл не открывается: нет доступа, или это не обычный файл." + tell;
        // Code 5 has its own line above; these codes share one. Code 6 has no text of its own,
        // only "I/O error 6", and must still be known as a reading error. The code goes into the
        // row's name so that a failure tells which one it was.
        for (const int code : {2, 3, 4, 100, 101, 106, 6})
            QTest::addRow("I/O error %d", code)
                << EInOutError(code).message() << "Файл не удалось прочитать." + tell;
        QTest::newRow("key digit")
            << EConvertError("x").message()
            << "В ключе теста не хватает цифр, или в нём стоит не цифра." + tell;
        QTest::newRow("key too short")
            << EConvertError(QString()).message()
            << "В ключе теста не хватает цифр, или в нём стоит не цифра." + tell;
        const QString picture = QStringLiteral(
            "Рисунок к вопросу испорчен или в формате, которого программа не знает.");
        // The message serves as the row's name and as its input. The four texts have little in
        // common, yet must all lead to the same explanation.
        for (const char* message :
             {"Bitmap image is not valid", "Icon image is not valid", "Metafile is not valid",
              "Unknown picture file extension (.gif)"})
            QTest::newRow(message) << QString::fromLatin1(message) << picture + tell;
        QTest::newRow("help too large") << "Text exceeds memo capacity"
                                        << "Файл справки слишком велик." + tell;
        QTest::newRow("own message: file too large")
            << EFileTooLarge().message() << QStringLiteral("Сообщите учителю.");
        // The path is part of the message, and the line must be the same as for any text without
        // an explanation: the request alone.
        QTest::newRow("own message: folder")
            << EFolderOpenError("/x").message() << QStringLiteral("Сообщите учителю.");
        // A message that merely contains a known one is not taken for it.
        QTest::newRow("not the open error")
            << "Нельзя: Cannot open file x" << QStringLiteral("Сообщите учителю.");
    }
    void learnerLines() {
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(learnerLine(message), line);
    }

    // The last two rows stand for codes without a text of their own: the number is put after "I/O
    // error", so 103 gives "I/O error 103".
    void inOutCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("2") << 2 << "File not found";
        QTest::newRow("3") << 3 << "Invalid filename";
        QTest::newRow("4") << 4 << "Too many open files";
        QTest::newRow("5") << 5 << "File access denied";
        QTest::newRow("100") << 100 << "Read beyond end of file";
        QTest::newRow("101") << 101 << "Disk full";
        QTest::newRow("106") << 106 << "Invalid numeric input";
        QTest::newRow("other: 6") << 6 << "I/O error 6";
        QTest::newRow("other: 103") << 103 << "I/O error 103";
    }
    void inOutCodes() {
        QFETCH(int, code);
        QFETCH(QString, message);
        // The text can be had from an error object or from the static messageFor; both ways must
        // agree.
        const EInOutError error(code);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(EInOutError::messageFor(code), message);
    }

    // Several errno values may share one code, so the errno cannot be had back from it. ENOENT and
    // ENOTDIR both give 2, whose message is "File not found"; EISDIR gives 5, "File access
    // denied", the error that readFirstLine is expected to throw for a folder.
    void codeFromErrno_data() {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("code");
        QTest::newRow("ENOENT") << ENOENT << 2;
        QTest::newRow("ENOTDIR") << ENOTDIR << 2;
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3;
        QTest::newRow("EMFILE") << EMFILE << 4;
        QTest::newRow("ENFILE") << ENFILE << 4;
        QTest::newRow("EACCES") << EACCES << 5;
        QTest::newRow("EISDIR: a folder named like a test") << EISDIR << 5;
        QTest::newRow("ENOSPC") << ENOSPC << 101;
        // An errno without a row in the mapping passes through unchanged. The expected value is
        // therefore the constant itself and not a number written out.
        QTest::newRow("EIO keeps the system's code") << EIO << EIO;
    }
    void codeFromErrno() {
        QFETCH(int, err);
        QFETCH(int, code);
        QCOMPARE(EInOutError::codeFromErrno(err), code);
    }

    // The last character decides. A closing parenthesis (41), a hyphen (45) and a full stop (46)
    // leave the message as it is; a slash (47), digits and letters get a full stop. The hyphen and
    // the slash stand on the two sides of that limit, so they catch a limit that is off by one.
    void fullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("closing parenthesis stays") << "List index out of bounds (3)"
                                                   << "List index out of bounds (3)";
        QTest::newRow("letter gets a full stop") << "File access denied"
                                                 << "File access denied.";
        QTest::newRow("file name") << "Cannot open file kelto.ref"
                                   << "Cannot open file kelto.ref.";
        QTest::newRow("conversion error gets one") << "'x' is not a valid integer value"
                                                   << "'x' is not a valid integer value.";
        QTest::newRow("full stop itself stays") << "В тесте нет ни одного вопроса."
                                                << "В тесте нет ни одного вопроса.";
        QTest::newRow("hyphen (45) stays") << "a-"
                                           << "a-";
        QTest::newRow("slash (47) gets one") << "a/"
                                             << "a/.";
        QTest::newRow("digit gets one") << "I/O error 6"
                                        << "I/O error 6.";
        QTest::newRow("Cyrillic letter gets one") << "Ошибка"
                                                  << "Ошибка.";
        // There is no last character to look at here, and the result must not become a lone full
        // stop.
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void fullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(message), shown);
    }
};

// No application object is made; the slots need none, as they only build and compare values.
QTEST_APPLESS_MAIN(TestErrors)
#include "test_errors.moc"
