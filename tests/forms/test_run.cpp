// A whole test through the real windows: three questions answered right, wrong and right, the
// results, reviews, the way back to the menu and a second test of the same file.

#include "RunFixture.h"

#include "controls/TImage.h"
#include "controls/crGauge.h"
#include "controls/crprgbar.h"
#include "quiz/Random.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace runfixture;
using platform::TBitBtnKind;
using platform::TColor;

namespace {

const QString kTitle = QStringLiteral("Три вопроса");
const QColor kQuestionPictureColour(200, 30, 30);
const QColor kDefaultPictureColour(30, 30, 200);

bool anyOptionMarked() {
    for (int k = 1; k <= 4; ++k)
        if (Form2->option(k)->isChecked())
            return true;
    return false;
}

} // namespace

class TestRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_previousDir;
    QMap<QString, QByteArray> m_before;

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        const QString dir = m_folder.path();
        writeTest(dir, QStringLiteral("tri.klt"),
                  testFile(kTitle,
                           {question({QStringLiteral("Первый вопрос.")},
                                     {QStringLiteral("Ответ А"), QStringLiteral("Ответ Б"),
                                      QStringLiteral("Ответ В"), QStringLiteral("Ответ Г")},
                                     QStringLiteral("kartinka.bmp")),
                            question({QStringLiteral("Второй"), QStringLiteral("вопрос.")},
                                     {QStringLiteral("Два А"), QStringLiteral("Два Б"),
                                      QStringLiteral("Два В"), QStringLiteral("Два Г")}),
                            question({QStringLiteral("Третий вопрос.")},
                                     {QStringLiteral("Три А"), QStringLiteral("Три Б"),
                                      QStringLiteral("Три В"), QStringLiteral("Три Г"),
                                      QStringLiteral("Пятый ответ")})},
                           QStringLiteral("231")));
        writePicture(dir + QStringLiteral("/kartinka.bmp"), kQuestionPictureColour);
        writePicture(dir + QStringLiteral("/default.bmp"), kDefaultPictureColour);
        writeHelp(m_folder.path());
        m_before = snapshot(dir);
        m_previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir));
        createWindows();
        // The first test of the session, as after start-up.
        quiz::RandomSeed = 0;
    }

    void cleanupTestCase() {
        destroyWindows();
        QDir::setCurrent(m_previousDir);
    }

    void init() { errors().clear(); }
    void cleanup() { QCOMPARE(errors(), QStringList()); }

    void startShowsTheFirstQuestion() {
        startTopic(kTitle);
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->windowTitle(), kTitle);
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №1.  Правильных ответов: 0."));
        QCOMPARE(Form2->crProgressBar1->percent(), 0);
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        QVERIFY(Form2->Timer1->isActive());
        QVERIFY(!Form2->BitBtn1->isEnabled());
        QVERIFY(!quiz::ReviewMode);
        // The first test of three questions after start-up is asked in file order.
        QCOMPARE((std::vector<int>{quiz::Order[1], quiz::Order[2], quiz::Order[3]}),
                 (std::vector<int>{1, 2, 3}));
        QCOMPARE(Form2->Memo1->toPlainText(), QStringLiteral("Первый вопрос."));
        QCOMPARE(captions(), (QStringList{QStringLiteral("Ответ А"), QStringLiteral("Ответ Б"),
                                          QStringLiteral("Ответ В"), QStringLiteral("Ответ Г")}));
        QCOMPARE(shownPictureColour(), kQuestionPictureColour);
        for (int n = 1; n <= 10; ++n) {
            QVERIFY(Form3->reviewButton(n)->isHidden());
            QCOMPARE(Form3->reviewButton(n)->kind(), TBitBtnKind::bkAbort);
            QCOMPARE(Form3->reviewButton(n)->caption(), QString());
        }
    }

    void markingEnablesContinue() {
        markOption(3);
        QVERIFY(Form2->BitBtn1->isEnabled());
        markOption(1);
        QVERIFY(Form2->option(1)->isChecked());
        QVERIFY(!Form2->option(3)->isChecked());
        // Anywhere on the option's strip, far from its short caption.
        QRadioButton* fourth = Form2->option(4);
        QTest::mouseClick(fourth, Qt::LeftButton, {}, QPoint(fourth->width() - 4, 8));
        QVERIFY(fourth->isChecked());
        QVERIFY(!Form2->option(1)->isChecked());
    }

    void answers_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<TColor>("font");
        QTest::addColumn<TColor>("shadow");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("nextHeader");
        QTest::addColumn<QString>("nextText");
        QTest::addColumn<QStringList>("nextCaptions");
        QTest::addColumn<QColor>("nextPicture");
        QTest::addColumn<Press>("press");
        // Rows run in order: each answers the question that the previous one left on screen.
        QTest::newRow("position 1, right")
            << 2 << QStringLiteral("Ответ правильный.") << QStringLiteral("Поздравляю!")
            << platform::clGreen << platform::clLime << 33
            << QStringLiteral("Вопрос №2. Правильных ответов: 1.")
            << QStringLiteral("Второй\nвопрос.")
            << QStringList{QStringLiteral("Два А"), QStringLiteral("Два Б"),
                           QStringLiteral("Два В"), QStringLiteral("Два Г")}
            << kDefaultPictureColour << Press::Mouse;
        QTest::newRow("position 2, wrong, with Enter")
            << 1 << QStringLiteral("Неправильно!") << QStringLiteral("Правильный ответ: 3")
            << platform::clMaroon << platform::clRed << 66
            << QStringLiteral("Вопрос №3. Правильных ответов: 1.")
            << QStringLiteral("Третий вопрос.")
            << QStringList{QStringLiteral("Три А"), QStringLiteral("Три Б"),
                           QStringLiteral("Три В"), QStringLiteral("Три Г")}
            << kDefaultPictureColour << Press::EnterKey;
        QTest::newRow("position 3, right, the last")
            << 1 << QStringLiteral("Ответ правильный.") << QStringLiteral("Поздравляю!")
            << platform::clGreen << platform::clLime << 100 << QString() << QString()
            << QStringList() << QColor() << Press::Mouse;
    }

    void answers() {
        QFETCH(int, choice);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(TColor, font);
        QFETCH(TColor, shadow);
        QFETCH(int, bar);
        QFETCH(QString, nextHeader);
        QFETCH(QString, nextText);
        QFETCH(QStringList, nextCaptions);
        QFETCH(QColor, nextPicture);
        QFETCH(Press, press);

        const int position = quiz::Position;
        const Verdict verdict = answer(choice, press);
        QVERIFY(verdict.shown);
        QCOMPARE(verdict.first, first);
        QCOMPARE(verdict.second, second);
        QCOMPARE(verdict.firstFont, font);
        QCOMPARE(verdict.firstShadow, shadow);
        QCOMPARE(verdict.secondFont, font);
        QCOMPARE(verdict.secondShadow, shadow);
        QVERIFY(!verdict.clockRunning);
        QVERIFY(verdict.stayedAfterEscape);
        QVERIFY(!Form4->isVisible());
        QCOMPARE(quiz::Given[size_t(position)], choice);
        QCOMPARE(Form2->crProgressBar1->percent(), bar);
        QVERIFY(!Form3->reviewButton(position)->isHidden());
        if (nextHeader.isEmpty())
            return; // the results follow; checked by the next test function
        QVERIFY(Form2->isVisible());
        QVERIFY(Form2->Timer1->isActive());
        QCOMPARE(Form2->crLabel1->caption(), nextHeader);
        QCOMPARE(Form2->Memo1->toPlainText(), nextText);
        QCOMPARE(captions(), nextCaptions);
        QCOMPARE(shownPictureColour(), nextPicture);
        QVERIFY(!Form2->BitBtn1->isEnabled());
        QVERIFY(!anyOptionMarked());
    }

    void resultsFollowTheLastAnswer() {
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form2->Timer1->isActive());
        QCOMPARE(Form3->crLabel1->caption(), QStringLiteral("Правильных ответов: 66%"));
        QCOMPARE(Form3->crLabel2->caption(), QStringLiteral("Неправильных ответов: 33%"));
        QCOMPARE(Form3->crGauge1->progress(), 66);
        QCOMPARE(Form3->crLabel4->caption(), QStringLiteral("3"));
        for (TcrLabel* label : {Form3->crLabel4, Form3->crLabel6, Form3->crLabel3}) {
            QCOMPARE(label->fontColor(), platform::clMaroon);
            QCOMPARE(label->shadowColor(), platform::clRed);
        }
        const TBitBtnKind kinds[3] = {TBitBtnKind::bkYes, TBitBtnKind::bkAbort, TBitBtnKind::bkYes};
        for (int n = 1; n <= 10; ++n) {
            platform::TBitBtn* button = Form3->reviewButton(n);
            QCOMPARE(!button->isHidden(), n <= 3);
            QCOMPARE(button->geometry(), QRect(4 + 32 * (n - 1), 220, 25, 25));
            QCOMPARE(button->caption(), QString());
            if (n <= 3)
                QCOMPARE(button->kind(), kinds[n - 1]);
        }
    }

    void review_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::newRow("wrong answer") << 2 << QStringLiteral("Второй\nвопрос.") << 1 << 3;
        QTest::newRow("right answer, after a wrong one")
            << 1 << QStringLiteral("Первый вопрос.") << 0 << 2;
        QTest::newRow("the same again") << 1 << QStringLiteral("Первый вопрос.") << 0 << 2;
        QTest::newRow("last position") << 3 << QStringLiteral("Третий вопрос.") << 0 << 1;
    }

    void review() {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(int, red);
        QFETCH(int, green);
        const int correct = quiz::CorrectCount;
        const int afterLast = quiz::Position;

        QTest::mouseClick(Form3->reviewButton(position), Qt::LeftButton);
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form2->isVisible());
        QVERIFY(quiz::ReviewMode);
        QVERIFY(Form2->BitBtn1->isEnabled());
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №%1.").arg(position));
        QCOMPARE(Form2->Memo1->toPlainText(), text);
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        QVERIFY(!Form2->Timer1->isActive());
        QCOMPARE(Form2->crProgressBar1->percent(), 100);
        for (int k = 1; k <= 4; ++k) {
            const TColor expected = k == green ? platform::clGreen
                                    : k == red ? platform::clRed
                                               : platform::clBtnFace;
            QCOMPARE(Form2->optionColor(k), expected);
            QCOMPARE(Form2->option(k)->palette().color(QPalette::Window),
                     platform::toQColor(expected));
            // The whole strip of the option shows it, right up to its far end.
            const QImage strip = Form2->option(k)->grab().toImage();
            QCOMPARE(strip.pixelColor(strip.width() - 3, strip.height() / 2),
                     platform::toQColor(expected));
        }

        // Continue leads back to the same results; nothing is counted.
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(!Form4->isVisible());
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form3->isVisible());
        for (int k = 1; k <= 4; ++k)
            QCOMPARE(Form2->optionColor(k), platform::clBtnFace);
        QCOMPARE(quiz::CorrectCount, correct);
        QCOMPARE(quiz::Position, afterLast);
        QCOMPARE(Form3->crLabel1->caption(), QStringLiteral("Правильных ответов: 66%"));
        QCOMPARE(Form3->crLabel4->caption(), QStringLiteral("3"));
    }

    void backToTheMenu() {
        // A mark made during a review must not stand in the next test.
        QTest::mouseClick(Form3->reviewButton(1), Qt::LeftButton);
        markOption(4);
        QVERIFY(Form2->option(4)->isChecked());
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(Form3->isVisible());

        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isVisible());
        for (int i = 1; i <= quiz::kMaxQuestions; ++i) {
            QCOMPARE(quiz::Questions[size_t(i)].Question.count(), 0);
            QCOMPARE(quiz::Questions[size_t(i)].Answers.count(), 0);
        }
    }

    void secondTestTakesTheSecondOrder() {
        startTopic(kTitle);
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form1->isVisible());
        QCOMPARE((std::vector<int>{quiz::Order[1], quiz::Order[2], quiz::Order[3]}),
                 (std::vector<int>{3, 2, 1}));
        // The key travels with its question: the third question's key is 1.
        QCOMPARE(quiz::Key[1], 1);
        QCOMPARE(Form2->Memo1->toPlainText(), QStringLiteral("Третий вопрос."));
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №1.  Правильных ответов: 0."));
        QVERIFY(!anyOptionMarked());
        QVERIFY(!Form2->BitBtn1->isEnabled());
        QVERIFY(!quiz::ReviewMode);
        QCOMPARE(Form2->crProgressBar1->percent(), 0);
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        for (int n = 1; n <= 10; ++n)
            QVERIFY(Form3->reviewButton(n)->isHidden());

        for (int answered = 1; answered <= 3; ++answered)
            QVERIFY(answer(1).shown);
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->reviewButton(1)->kind(), TBitBtnKind::bkYes);   // question 3, key 1
        QCOMPARE(Form3->reviewButton(2)->kind(), TBitBtnKind::bkAbort); // question 2, key 3
        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        QVERIFY(Form1->isVisible());
    }

    void nothingWasWritten() { QCOMPARE(snapshot(m_folder.path()), m_before); }
};

QTEST_MAIN(TestRun)
#include "test_run.moc"
