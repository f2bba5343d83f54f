// The error classes' messages, the input/output error's code table and the error box's full
// stop rule.

#include "platform/ErrorText.h"
#include "platform/Errors.h"

#include <QTest>
#include <cerrno>

using namespace platform;

class TestErrors : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("convert nothing")
            << EConvertError(QString()).message() << "'' is not a valid integer value";
    }
    void messages() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(message, expected);
    }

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
        const EInOutError error(code);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(EInOutError::messageFor(code), message);
    }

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
        QTest::newRow("EIO keeps the system's code") << EIO << EIO;
    }
    void codeFromErrno() {
        QFETCH(int, err);
        QFETCH(int, code);
        QCOMPARE(EInOutError::codeFromErrno(err), code);
    }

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
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void fullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(message), shown);
    }
};

QTEST_APPLESS_MAIN(TestErrors)
#include "test_errors.moc"
