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

// Used three times over: written into the test file, given to startTopic() to choose the test, and
// expected as the title of the question window.
const QString kTitle = QStringLiteral("Три вопроса");
// Two plain, clearly different colours, so that the colour on screen alone tells which picture
// file was loaded: this one fills kartinka.bmp, the other default.bmp.
const QColor kQuestionPictureColour(200, 30, 30);
const QColor kDefaultPictureColour(30, 30, 200);

// Options are numbered from 1 to 4, as in the answer key, not from 0.
bool anyOptionMarked() {
    for (int k = 1; k <= 4; ++k)
        if (Form2->option(k)->isChecked())
            return true;
    return false;
}

// The three answers of the test as the rows of `answers` give them: right, wrong, right.
const int kChoices[3] = {2, 1, 1};

// The first test started and its first `count` answers given (the choices above).
void answered(int count) {
    // A count of 0 only starts the test, and 3 is the limit set by the length of kChoices. A
    // failed QVERIFY in a helper returns from the helper alone: the test is marked as failed, but
    // its caller carries on with the next line.
    startTopic(kTitle);
    for (int i = 0; i < count; ++i)
        QVERIFY(answer(kChoices[i]).shown);
}

// The whole first test answered: the results window is up.
void atTheResults() {
    // Three answers use up the file's three questions, and the last of them brings up Form3
    // without another click.
    answered(3);
    QVERIFY(Form3->isVisible());
}

// A review of position n, left with "Продолжить".
void reviewed(int n) {
    // Checks only that the windows change places, so that review() can use it to build up a
    // history of earlier reviews. Form3 must be up when it is called.
    QTest::mouseClick(Form3->reviewButton(n), Qt::LeftButton);
    QVERIFY(Form2->isVisible());
    QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
    QVERIFY(Form3->isVisible());
}

// The first test answered, a review with a mark made in it, and back to the menu.
void backAtTheMenuAfterAMarkedReview() {
    // Position 1 was answered with option 2, so a mark on option 4 can come only from the review.
    // secondTestTakesTheSecondOrder() relies on it to show that such a mark does not survive into
    // a new test.
    atTheResults();
    QTest::mouseClick(Form3->reviewButton(1), Qt::LeftButton);
    markOption(4);
    QVERIFY(Form2->option(4)->isChecked());
    QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
    QVERIFY(Form3->isVisible());
    QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
    QVERIFY(Form1->isVisible());
}

} // namespace

// Plays the program through mouse clicks and the Enter key and compares both the windows and the
// quiz state behind them. All functions share one temporary folder with a three-question test,
// written once and made the current directory. init() starts each function or data row with fresh
// windows, so each must first bring the program to its own starting point, which answered(),
// atTheResults() and backAtTheMenuAfterAMarkedReview() do. cleanup() then checks that no errors
// were collected and that the folder has not changed.
class TestWholeRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // The working directory belongs to the whole process, so the old one is kept here to be handed
    // back at the end.
    QString m_previousDir;
    // The folder's contents as initTestCase() left them; cleanup() compares against this after
    // every function and data row.
    QMap<QString, QByteArray> m_before;

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        const QString dir = m_folder.path();
        // The questions differ on purpose. The first names its own picture, the second has a text
        // of two lines, and the third has five answers, one more than the window has options. The
        // last string is the key, one digit for each question: 2, 3 and 1. Against it the choices
        // 2, 1, 1 come out right, wrong, right.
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
        // Questions two and three name no picture, and the tests expect this one for them.
        writePicture(dir + QStringLiteral("/default.bmp"), kDefaultPictureColour);
        writeHelp(m_folder.path());
        // Taken after the last file is written; any earlier and cleanup() would count the
        // fixture's own files as changes.
        m_before = snapshot(dir);
        // Has to be read before setCurrent() below replaces it.
        m_previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir));
    }

    // The temporary folder is deleted only when m_folder is destroyed, after this call, so the
    // process is to be out of it by then.
    void cleanupTestCase() { leaveFolder(m_previousDir); }

    // Every function starts as after start-up, so each test it starts is the first of the
    // session.
    void init() { freshWindows(); }
    // Runs after each data row too, and also after a failed one, so a stray error or file is
    // reported with the step that caused it.
    void cleanup() {
        QCOMPARE(errors(), QStringList());
        // The program wrote nothing into its folder.
        QCOMPARE(snapshot(m_folder.path()), m_before);
    }

    void startShowsTheFirstQuestion() {
        startTopic(kTitle);
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->windowTitle(), kTitle);
        // Headers are compared to the letter: this first one has two spaces after the number,
        // while the headers that follow an answer have one.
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
        // The buttons are asked for isHidden() and not isVisible(), because Form3 itself is not up
        // yet and its children would count as invisible whatever their own state.
        for (int n = 1; n <= 10; ++n) {
            QVERIFY(Form3->reviewButton(n)->isHidden());
            QCOMPARE(Form3->reviewButton(n)->kind(), TBitBtnKind::bkAbort);
            QCOMPARE(Form3->reviewButton(n)->caption(), QString());
        }
    }

    // One mark is enough to enable the button, and a later mark replaces the earlier one, so there
    // is never more than one answer to give.
    void markingEnablesContinue() {
        startTopic(kTitle);
        markOption(3);
        QVERIFY(Form2->BitBtn1->isEnabled());
        markOption(1);
        QVERIFY(Form2->option(1)->isChecked());
        QVERIFY(!Form2->option(3)->isChecked());
        // Anywhere on the option's strip, far from its short caption.
        QRadioButton* fourth = Form2->option(4);
        // With a strip of 577 by 17 pixels this is the point 573, 8: four pixels from the right
        // end and about half way down.
        QTest::mouseClick(fourth, Qt::LeftButton, {}, QPoint(fourth->width() - 4, 8));
        QVERIFY(fourth->isChecked());
        QVERIFY(!Form2->option(1)->isChecked());
    }

    // The last column, before, says how many answers answered() replays first. Since init() starts
    // every row afresh, a row does not need the others to have run. The bar shows answered
    // questions in whole percents: 100 / 3 = 33, 200 / 3 = 66, then 100.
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
        QTest::addColumn<int>("before");
        // Each row answers the question that the rows before it leave on screen.
        QTest::newRow("position 1, right")
            << 2 << QStringLiteral("Ответ правильный.") << QStringLiteral("Поздравляю!")
            << platform::clGreen << platform::clLime << 33
            << QStringLiteral("Вопрос №2. Правильных ответов: 1.")
            << QStringLiteral("Второй\nвопрос.")
            << QStringList{QStringLiteral("Два А"), QStringLiteral("Два Б"),
                           QStringLiteral("Два В"), QStringLiteral("Два Г")}
            << kDefaultPictureColour << Press::Mouse << 0;
        // Option 1 against a key of 3: the second line of the verdict names the right option, and
        // the next header still counts one right answer. The expected captions leave out the third
        // question's fifth answer.
        QTest::newRow("position 2, wrong, with Enter")
            << 1 << QStringLiteral("Неправильно!") << QStringLiteral("Правильный ответ: 3")
            << platform::clMaroon << platform::clRed << 66
            << QStringLiteral("Вопрос №3. Правильных ответов: 1.")
            << QStringLiteral("Третий вопрос.")
            << QStringList{QStringLiteral("Три А"), QStringLiteral("Три Б"),
                           QStringLiteral("Три В"), QStringLiteral("Три Г")}
            << kDefaultPictureColour << Press::EnterKey << 1;
        // No question follows, so the remaining cells are empty, and the empty header is what
        // makes answers() stop early.
        QTest::newRow("position 3, right, the last")
            << 1 << QStringLiteral("Ответ правильный.") << QStringLiteral("Поздравляю!")
            << platform::clGreen << platform::clLime << 100 << QString() << QString()
            << QStringList() << QColor() << Press::Mouse << 2;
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
        QFETCH(int, before);
        answered(before);
        // Positions count from 1 and kChoices from 0, so after two answers the position is 3 and
        // its choice is kChoices[2].
        QCOMPARE(quiz::Position, before + 1);
        // answered() replays kChoices, not the rows, so a row changed without the array would
        // leave later rows on a different history. This catches the mismatch.
        QCOMPARE(kChoices[before], choice);

        // Kept before answering, because the answer moves quiz::Position on to the next question
        // while the checks below concern the one just answered.
        const int position = quiz::Position;
        // The verdict window is closed again by the time answer() returns, so its texts, colours
        // and the state of the clock come back as a record made while it was up.
        const Verdict verdict = answer(choice, press);
        QVERIFY(verdict.shown);
        QCOMPARE(verdict.first, first);
        QCOMPARE(verdict.second, second);
        QCOMPARE(verdict.firstFont, font);
        QCOMPARE(verdict.firstShadow, shadow);
        QCOMPARE(verdict.secondFont, font);
        QCOMPARE(verdict.secondShadow, shadow);
        // The clock stands still while the verdict is shown and must be running again once the
        // next question is up, as checked further down.
        QVERIFY(!verdict.clockRunning);
        QVERIFY(verdict.stayedAfterEscape);
        QVERIFY(!Form4->isVisible());
        QCOMPARE(quiz::Given[size_t(position)], choice);
        QCOMPARE(Form2->crProgressBar1->percent(), bar);
        // The review button appears as soon as its question is answered, even though the results
        // window may not be open yet; hence isHidden() again.
        QVERIFY(!Form3->reviewButton(position)->isHidden());
        if (nextHeader.isEmpty())
            return; // the results follow; checked by resultsFollowTheLastAnswer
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
        answered(3);
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form2->Timer1->isActive());
        // Two right of three: 200 / 3 is cut to 66 and 100 / 3 to 33, and 66 falls in the range of
        // grade 3 with its maroon and red.
        QCOMPARE(Form3->crLabel1->caption(), QStringLiteral("Правильных ответов: 66%"));
        QCOMPARE(Form3->crLabel2->caption(), QStringLiteral("Неправильных ответов: 33%"));
        QCOMPARE(Form3->crGauge1->progress(), 66);
        QCOMPARE(Form3->crLabel4->caption(), QStringLiteral("3"));
        for (TcrLabel* label : {Form3->crLabel4, Form3->crLabel6, Form3->crLabel3}) {
            QCOMPARE(label->fontColor(), platform::clMaroon);
            QCOMPARE(label->shadowColor(), platform::clRed);
        }
        // The button's kind carries the outcome: bkYes for a right answer, bkAbort for a wrong
        // one.
        const TBitBtnKind kinds[3] = {TBitBtnKind::bkYes, TBitBtnKind::bkAbort, TBitBtnKind::bkYes};
        for (int n = 1; n <= 10; ++n) {
            platform::TBitBtn* button = Form3->reviewButton(n);
            QCOMPARE(!button->isHidden(), n <= 3);
            // Ten buttons of 25 pixels with 7 between them: the first starts at 4 and the tenth at
            // 4 + 32 * 9 = 292. Hidden ones keep their places.
            QCOMPARE(button->geometry(), QRect(4 + 32 * (n - 1), 220, 25, 25));
            QCOMPARE(button->caption(), QString());
            if (n <= 3)
                QCOMPARE(button->kind(), kinds[n - 1]);
        }
    }

    // Green is the option in the key, red the option given when it was wrong, and 0 in the red
    // column means that none is. Position 2 was answered 1 with a key of 3, so it is the one
    // position with both colours.
    void review_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        // The positions reviewed (and left) before this one.
        QTest::addColumn<QList<int>>("before");
        QTest::newRow("wrong answer")
            << 2 << QStringLiteral("Второй\nвопрос.") << 1 << 3 << QList<int>{};
        // Reviewing the wrong answer first would leave red on option 1 and green on option 3 if
        // the colours were not cleared on the way out.
        QTest::newRow("right answer, after a wrong one")
            << 1 << QStringLiteral("Первый вопрос.") << 0 << 2 << QList<int>{2};
        QTest::newRow("the same again")
            << 1 << QStringLiteral("Первый вопрос.") << 0 << 2 << QList<int>{2, 1};
        QTest::newRow("last position")
            << 3 << QStringLiteral("Третий вопрос.") << 0 << 1 << QList<int>{2, 1, 1};
    }

    void review() {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(QList<int>, before);
        atTheResults();
        for (int earlier : before)
            reviewed(earlier);
        // Noted before the review, because leaving it goes through the same button that gives an
        // answer during a test, and neither number may move.
        const int correct = quiz::CorrectCount;
        const int afterLast = quiz::Position;

        QTest::mouseClick(Form3->reviewButton(position), Qt::LeftButton);
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form2->isVisible());
        QVERIFY(quiz::ReviewMode);
        QVERIFY(Form2->BitBtn1->isEnabled());
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №%1.").arg(position));
        QCOMPARE(Form2->Memo1->toPlainText(), text);
        // The clock was set back when the results came up, and a review does not start it again.
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        QVERIFY(!Form2->Timer1->isActive());
        QCOMPARE(Form2->crProgressBar1->percent(), 100);
        // k starts at 1, so a red of 0 matches no option and leaves the others in the plain button
        // colour.
        for (int k = 1; k <= 4; ++k) {
            const TColor expected = k == green ? platform::clGreen
                                    : k == red ? platform::clRed
                                               : platform::clBtnFace;
            QCOMPARE(Form2->optionColor(k), expected);
            QCOMPARE(Form2->option(k)->palette().color(QPalette::Window),
                     platform::toQColor(expected));
            // The whole strip of the option shows it, right up to its far end.
            const QImage strip = Form2->option(k)->grab().toImage();
            // The stored colour and the palette could both be right while the style paints only
            // part of the widget, so a painted pixel is checked too. Its place is taken from the
            // image's own size, which keeps it inside at any screen scale.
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

    // Takes the same path as backAtTheMenuAfterAMarkedReview(), but looks at what the return
    // itself does.
    void backToTheMenu() {
        atTheResults();
        // A mark made during a review must not stand in the next test.
        QTest::mouseClick(Form3->reviewButton(1), Qt::LeftButton);
        markOption(4);
        QVERIFY(Form2->option(4)->isChecked());
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(Form3->isVisible());

        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isVisible());
        // Every slot has to be empty, not only the three in use, or a longer test loaded earlier
        // could leave texts behind.
        for (int i = 1; i <= quiz::kMaxQuestions; ++i) {
            QCOMPARE(quiz::Questions[size_t(i)].Question.count(), 0);
            QCOMPARE(quiz::Questions[size_t(i)].Answers.count(), 0);
        }
    }

    // The helper has already run the first test of the session, so this start is the second one
    // and gets the order 3, 2, 1 instead of 1, 2, 3.
    void secondTestTakesTheSecondOrder() {
        backAtTheMenuAfterAMarkedReview();
        startTopic(kTitle);
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form1->isVisible());
        QCOMPARE((std::vector<int>{quiz::Order[1], quiz::Order[2], quiz::Order[3]}),
                 (std::vector<int>{3, 2, 1}));
        // The key travels with its question: the third question's key is 1.
        QCOMPARE(quiz::Key[1], 1);
        QCOMPARE(Form2->Memo1->toPlainText(), QStringLiteral("Третий вопрос."));
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №1.  Правильных ответов: 0."));
        // The mark left on option 4 during the review must be gone, and with it the enabled state
        // of the button.
        QVERIFY(!anyOptionMarked());
        QVERIFY(!Form2->BitBtn1->isEnabled());
        QVERIFY(!quiz::ReviewMode);
        QCOMPARE(Form2->crProgressBar1->percent(), 0);
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("00:00:00"));
        for (int n = 1; n <= 10; ++n)
            QVERIFY(Form3->reviewButton(n)->isHidden());

        // In this order the keys by position are 1, 3 and 2, so answering 1 each time is right
        // once and then wrong twice.
        for (int answered = 1; answered <= 3; ++answered)
            QVERIFY(answer(1).shown);
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->reviewButton(1)->kind(), TBitBtnKind::bkYes);   // question 3, key 1
        QCOMPARE(Form3->reviewButton(2)->kind(), TBitBtnKind::bkAbort); // question 2, key 3
        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        QVERIFY(Form1->isVisible());
    }
};

// One test object serves the whole run, which is why the folder and its snapshot can be members
// set up once.
QTEST_MAIN(TestWholeRun)
#include "test_run.moc"
