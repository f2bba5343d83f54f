// Checking test files leaves the program's state as it was: the checker reads a file the way a
// start does, but starts nothing.

#include "check/CheckFile.h"
#include "platform/Cp1251.h"
#include "quiz/TestState.h"
#include "tests/TestFiles.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quiz;

namespace {

// Every variable that a start or a tick writes, in one list.
QList<qint64> runState() {
    // Everything is widened to qint64, ReviewMode included (true becomes 1), so numbers and flag
    // fit one list that compares in one step.
    QList<qint64> state{Remaining, Hours,        Minutes,       Seconds, ReviewMode,
                        Position,  CorrectCount, QuestionCount, Choice,  qint64(RandomSeed)};
    // The arrays go in by a fixed order, so equal positions in two snapshots belong to the same
    // variable.
    for (const PositionArray* values : {&Order, &Key, &Given})
        for (int value : *values)
            state << value;
    return state;
}

QByteArray testFile(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromStdString(platform::toCp1251(line)) + "\r\n";
    return bytes;
}

const QString Q = QStringLiteral("\\в\\");
const QString A = QStringLiteral("\\о\\");
const QString K = QStringLiteral("\\к\\");

} // namespace

class TestCheckState : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before each data row, so marks left by one row do not reach the next.
    void init() { resetTestState(); }

    void checkingChangesNoState_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("starts");
        const QStringList question{Q, QStringLiteral("Вопрос?"), A, "1", "2", "3", "4"};
        QTest::newRow("a test that starts") << (QStringList{QStringLiteral("Тема")} + question +
                                                question + question + QStringList{K, "312"})
                                            << true;
        // The file is well formed up to its key line, where x is no digit. This row covers the
        // refusing path, which must leave the state alone too.
        QTest::newRow("a bad key character")
            << (QStringList{QStringLiteral("Тема")} + question + question + QStringList{K, "3x"})
            << false;
    }
    void checkingChangesNoState() {
        QFETCH(QStringList, lines);
        QFETCH(bool, starts);
        QTemporaryDir dir;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // A question without a picture marker gets the name default.bmp, so a real picture of that
        // name lies beside the test file.
        QVERIFY(picture.save(dir.filePath("default.bmp"), "BMP"));
        const QString path = dir.filePath("t.klt");
        testfiles::writeFile(path, testFile(lines));

        // A state that no start would leave, so that any write shows.
        Order.fill(7);
        Key.fill(8);
        Given.fill(9);
        Remaining = Hours = Minutes = Seconds = Position = CorrectCount = QuestionCount = Choice =
            5;
        ReviewMode = true;
        RandomSeed = 12345;
        // The snapshot has to follow the fills above and precede the first check.
        const QList<qint64> before = runState();

        // The second round repeats the same file, so the verdict must not depend on an earlier
        // check.
        for (int round = 0; round < 2; ++round) {
            const check::FileReport report =
                check::checkFile(QStringLiteral("t.klt"), QFile::encodeName(path).toStdString());
            QCOMPARE(report.starts(), starts);
        }
        QCOMPARE(runState(), before);
    }
};

QTEST_APPLESS_MAIN(TestCheckState)
#include "test_checkstate.moc"
