// Test files as teachers really bring them: names in Windows-1251, UTF-8 and ASCII, files saved
// in UTF-8 with and without a byte order mark, real Windows-1251 texts, and the common mistakes.
// Each goes through the menu, a started test and kelto-check, which must agree.

#include "RunFixture.h"
#include "platform/TextEncoding.h"
#include "tests/Cp1251Texts.h"
#include "tests/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <fcntl.h>

using namespace runfixture;

namespace {

const QString Q = QStringLiteral("\\в\\");
const QString P = QStringLiteral("\\и\\");
const QString A = QStringLiteral("\\о\\");
const QString K = QStringLiteral("\\к\\");

QByteArray windows1251(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromStdString(platform::toCp1251(line)) + "\r\n";
    return bytes;
}

QByteArray utf8(const QStringList& lines, bool bom = false) {
    QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\n";
    return bytes;
}

// A test of one question: title, question text, four answers, key 2.
QStringList oneQuestion(const QString& title, const QString& text = QStringLiteral("Вопрос?")) {
    return {title,
            Q,
            text,
            A,
            QStringLiteral("а"),
            QStringLiteral("б"),
            QStringLiteral("в"),
            QStringLiteral("г"),
            K,
            "2"};
}

struct Check {
    int exitCode = -1;
    QJsonObject json;
    QString text;
};

Check runCheck(const QString& dir) {
    Check check;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check");
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(tool, {"--json"});
    if (!process.waitForFinished(30000))
        return check;
    check.exitCode = process.exitCode();
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    if (lines.size() == 2 && lines[1].isEmpty())
        check.json = QJsonDocument::fromJson(lines[0]).object();
    process.start(tool, {"--text"});
    if (process.waitForFinished(30000))
        check.text = QString::fromUtf8(process.readAllStandardOutput());
    return check;
}

} // namespace

class TestRealLife : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        destroyWindows();
        QDir::setCurrent(m_oldCurrent);
    }
    void initTestCase() { m_oldCurrent = QDir::currentPath(); }

    void files_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");     // in the menu and on the question window
        QTest::addColumn<QStringList>("boxes"); // error boxes from pressing "Продолжить"
        QTest::addColumn<QString>("memo");      // the first question's text when shown
        QTest::addColumn<QStringList>("options"); // its four options when shown
        QTest::addColumn<int>("exitCode");        // of kelto-check
        QTest::addColumn<QString>("warning");     // in its JSON warnings (none when empty)
        QTest::addColumn<QString>("report");      // in its readable report

        const QString title = QStringLiteral("Тема");
        const QStringList abcd{QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"),
                               QStringLiteral("г")};
        const QByteArray good = windows1251(oneQuestion(title));
        const auto name = [](const QString& s) {
            return QByteArray::fromStdString(platform::toCp1251(s));
        };

        QTest::newRow("a name in Windows-1251")
            << name(QStringLiteral("Тест.klt")) << good << title << QStringList{}
            << QStringLiteral("Вопрос?") << abcd << 0 << QString() << QStringLiteral("Тест.klt");
        QTest::newRow("a name in UTF-8")
            << QStringLiteral("Тест по теме.klt").toUtf8() << good << title << QStringList{}
            << QStringLiteral("Вопрос?") << abcd << 0 << QString() << QStringLiteral("в порядке");
        QTest::newRow("an ASCII name in upper case")
            << QByteArray("TEST.KLT") << good << title << QStringList{} << QStringLiteral("Вопрос?")
            << abcd << 0 << QString() << QStringLiteral("TEST.KLT — «Тема», 1 вопрос");
        QTest::newRow("UTF-8 without a byte order mark")
            << QByteArray("u.klt") << utf8(oneQuestion(title)) << title << QStringList{}
            << QStringLiteral("Вопрос?") << abcd << 0
            << QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251 u.klt > u-1251.klt")
            << QStringLiteral("на Windows он работать не будет");
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("bom.klt") << utf8(oneQuestion(title), true) << title << QStringList{}
            << QStringLiteral("Вопрос?") << abcd << 0
            << QStringLiteral("| iconv -f UTF-8 -t WINDOWS-1251 > bom-1251.klt")
            << QStringLiteral("с меткой порядка байтов");
        QTest::newRow("UTF-8 with characters outside Windows-1251")
            << QByteArray("emoji.klt")
            << utf8({title, Q, QStringLiteral("Что это: 😀?"), A, QStringLiteral("а"),
                     QStringLiteral("б λ"), QStringLiteral("в"), QStringLiteral("г"), K, "2"})
            << title << QStringList{} << QStringLiteral("Что это: ??")
            << QStringList{"а", "б ?", "в", "г"} << 0
            << QStringLiteral("Строка 6: знака нет в Windows-1251, он будет показан как «?».")
            << QStringLiteral("emoji.klt:3: замечание: знака нет в Windows-1251");
        for (const auto& [row, text] : testfiles::windows1251Texts())
            QTest::addRow("Windows-1251 text: %s", row)
                << QByteArray("w.klt") << windows1251(oneQuestion(text, text)) << text
                << QStringList{} << text << abcd << 0 << QString() << QStringLiteral("в порядке");

        QTest::newRow("a blank after the answers marker")
            << QByteArray("blank.klt")
            << windows1251(
                   {title, Q, QStringLiteral("Вопрос?"), A + " ", "1", "2", "3", "4", K, "2"})
            << title << QStringList{QStringLiteral("В тесте нет ни одного вопроса.")} << QString()
            << QStringList{} << 1
            << QStringLiteral("Строка 4: после \\о\\ стоит пробел — маркер не распознан.")
            << QStringLiteral("у вопроса нет строки \\о\\ до \\к\\ (строка 9)");
        QTest::newRow("UTF-8 and a blank after the answers marker")
            << QByteArray("ublank.klt")
            << utf8({title, Q, QStringLiteral("Вопрос?"), A + " ", "1", "2", "3", "4", K, "2"})
            << title << QStringList{QStringLiteral("В тесте нет ни одного вопроса.")} << QString()
            << QStringList{} << 1
            << QStringLiteral("Строка 4: после \\о\\ стоит пробел — маркер не распознан.")
            << QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251");
        QTest::newRow("three answer lines")
            << QByteArray("three.klt")
            << windows1251({title, Q, QStringLiteral("Вопрос?"), A, "1", "2", "3", K, "2"}) << title
            << QStringList{QStringLiteral("List index out of bounds (3)")}
            << QStringLiteral("Вопрос?") << QStringList{"1", "2", "3", ""} << 1
            << QStringLiteral("Вопрос 1: строк ответов 3, а нужно четыре; вопрос не удастся "
                              "показать целиком.")
            << QStringLiteral("three.klt:4: ошибка: Вопрос 1: строк ответов 3");
        QTest::newRow("a missing picture")
            << QByteArray("pic.klt")
            << windows1251({title, Q, P, "net.bmp", QStringLiteral("Вопрос?"), A, "1", "2", "3",
                            "4", K, "2"})
            << title << QStringList{QStringLiteral("Cannot open file net.bmp.")}
            << QStringLiteral("Вопрос?") << QStringList{"1", "2", "3", "4"} << 1
            << QStringLiteral("рисунок net.bmp не загружается (Cannot open file net.bmp)")
            << QStringLiteral("pic.klt:4: ошибка: Вопрос 1: рисунок net.bmp");
        QTest::newRow("a key shorter than the questions")
            << QByteArray("key.klt")
            << windows1251(
                   {title, Q, "a", A, "1", "2", "3", "4", Q, "b", A, "1", "2", "3", "4", K, "2"})
            << title << QStringList{QStringLiteral("'' is not a valid integer value.")} << QString()
            << QStringList{} << 1 << QString()
            << QStringLiteral(
                   "key.klt:17: ошибка: ключ короче числа вопросов: 1 цифра на 2 вопроса.");
        QTest::newRow("no key marker")
            << QByteArray("nokey.klt")
            << windows1251({title, Q, QStringLiteral("Вопрос?"), A, "1", "2", "3", "4"}) << title
            << QStringList{QStringLiteral("List index out of bounds (8)")} << QString()
            << QStringList{} << 1 << QString() << QStringLiteral("нет строки \\к\\");
        QTest::newRow("an upper-case key marker")
            << QByteArray("upper.klt")
            << windows1251({title, Q, QStringLiteral("Вопрос?"), A, "1", "2", "3", "4",
                            QStringLiteral("\\К\\"), "2"})
            << title << QStringList{QStringLiteral("List index out of bounds (10)")} << QString()
            << QStringList{} << 1
            << QStringLiteral("Строка 9: заглавная буква вместо строчной — маркер не распознан.")
            << QStringLiteral("upper.klt:9: ошибка: заглавная буква");
    }

    void files() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QStringList, boxes);
        QFETCH(QString, memo);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, warning);
        QFETCH(QString, report);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writePicture(dir.filePath("default.bmp"), Qt::white);
        writeHelp(dir.path());
        // The name goes to the file system as the bytes it is, whatever the locale.
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        {
            QFile file;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        // The menu and a started test.
        QVERIFY(QDir::setCurrent(dir.path()));
        errors().clear();
        createWindows();
        QCOMPARE(errors(), QStringList{});
        QCOMPARE(Form1->ListBox1->count(), 1);
        QCOMPARE(Form1->ListBox1->item(0)->text(), title);
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
        QCOMPARE(errors(), boxes);
        QCOMPARE(Form2->windowTitle(), title);
        if (!memo.isEmpty()) {
            QCOMPARE(Form2->Memo1->toPlainText(), memo);
            QCOMPARE(captions(), options);
        }
        if (boxes.isEmpty())
            QVERIFY(Form2->isVisible() && !Form1->isVisible());

        // The checker says the same.
        const Check check = runCheck(dir.path());
        QCOMPARE(check.exitCode, exitCode);
        QCOMPARE(check.json["file"].toString(), platform::displayFileName(name.toStdString()));
        QCOMPARE(check.json["title"].toString(), title);
        QCOMPARE(check.json["error"].toString(),
                 boxes.isEmpty() || !memo.isEmpty() ? QString() : boxes.first());
        const QStringList warnings = check.json["warnings"].toVariant().toStringList();
        if (warning.isEmpty())
            QCOMPARE(warnings, QStringList{});
        else
            QVERIFY2(!warnings.filter(warning).isEmpty(), qPrintable(warnings.join('\n')));
        QVERIFY2(check.text.contains(report), qPrintable(check.text));
        QVERIFY2(check.text.contains(exitCode == 0 ? QStringLiteral("из них с ошибками 0")
                                                   : QStringLiteral("из них с ошибками 1")),
                 qPrintable(check.text));
    }

private:
    QString m_oldCurrent;
};

QTEST_MAIN(TestRealLife)
#include "test_reallife.moc"
