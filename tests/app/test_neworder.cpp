// The order of the questions across program starts: the program's own order at every start,
// and with the teacher's newOrderEachStart in the test folder's kelto.ini another order at each
// start. Each start runs as the program starts: the settings read from the working folder, the
// test state as at program start, the windows created, the topic chosen with "Продолжить".

#include "app/Start.h"
#include "forms/RunState.h"
#include "tests/forms/RunFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Десять вопросов");

// Ten questions, each text telling its number in the file.
QStringList tenQuestions() {
    QList<QStringList> blocks;
    for (int q = 1; q <= 10; ++q)
        blocks << runfixture::question(
            {QStringLiteral("Вопрос %1").arg(q)},
            {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("г")});
    return runfixture::testFile(kTitle, blocks, QStringLiteral("1234123412"));
}

// One program start up to the first question: the question numbers in the order asked, read
// from the state, and the first question's text as the window shows it.
std::vector<int> orderOfOneStart(QString& firstText) {
    applyTestSettings(platform::Settings::load(QString()));
    runfixture::freshWindows();
    runfixture::startTopic(kTitle);
    std::vector<int> order;
    for (int p = 1; p <= quiz::QuestionCount; ++p)
        order.push_back(quiz::Order[size_t(p)]);
    firstText = Form2->Memo1->toPlainText();
    return order;
}

} // namespace

class TestNewOrder : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QTemporaryDir m_dir;
    QString m_previous;

    void writeIni(const QByteArray& content) {
        QFile ini(m_dir.filePath(QStringLiteral("kelto.ini")));
        if (content.isNull()) {
            ini.remove();
            return;
        }
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(content);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid() && m_dir.isValid());
        // No settings of this machine's user or system take part.
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath(QStringLiteral("system")).toLocal8Bit());
        runfixture::writeTest(m_dir.path(), QStringLiteral("t.klt"), tenQuestions());
        runfixture::enterFolder(m_dir.path(), m_previous);
    }
    void cleanupTestCase() {
        setNewOrderEachStart(false);
        runfixture::leaveFolder(m_previous);
    }

    // Without the setting (or with it off) every start asks the program's own first order.
    void sameOrderAtEveryStart_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("no kelto.ini") << QByteArray();
        QTest::newRow("kelto.ini without the key") << QByteArray("[journal]\naskName=false\n");
        QTest::newRow("the setting off") << QByteArray("[test]\nnewOrderEachStart=false\n");
    }
    void sameOrderAtEveryStart() {
        QFETCH(QByteArray, ini);
        writeIni(ini);
        const std::vector<int> expected{9, 2, 7, 5, 6, 10, 8, 4, 3, 1};
        for (int start = 0; start < 2; ++start) {
            QString first;
            QCOMPARE(orderOfOneStart(first), expected);
            QCOMPARE(first, QStringLiteral("Вопрос 9"));
        }
        QVERIFY(runfixture::errors().isEmpty());
    }

    // With it, two starts ask two different orders (ten questions: the same order by chance
    // is one in 3.6 million), each a whole permutation.
    void newOrderAtEachStart() {
        writeIni("[test]\nnewOrderEachStart=true\n");
        QString firstA;
        QString firstB;
        const std::vector<int> a = orderOfOneStart(firstA);
        const std::vector<int> b = orderOfOneStart(firstB);
        QVERIFY(a != b);
        for (const std::vector<int>& order : {a, b}) {
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        }
        QCOMPARE(firstA, QStringLiteral("Вопрос %1").arg(a.front()));
        QCOMPARE(firstB, QStringLiteral("Вопрос %1").arg(b.front()));
        QVERIFY(runfixture::errors().isEmpty());
    }
};

QTEST_MAIN(TestNewOrder)
#include "test_neworder.moc"
