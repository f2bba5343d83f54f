// A screen never mixes two questions: a picture that cannot be shown and missing answer lines
// leave the new question's screen complete (the fallback picture, or none, and empty captions),
// the failure is reported afterwards, and the test goes on with its header and state in step.

#include "RunFixture.h"

#include "controls/TImage.h"
#include "controls/crprgbar.h"

#include <QPlainTextEdit>
#include <QScopeGuard>

using namespace runfixture;

namespace {

// The three colours differ clearly, so the colour on screen tells whether the question's picture,
// the fallback or a leftover is showing.
const QColor kQuestionColour(200, 30, 30);
const QColor kDefaultColour(30, 30, 200);
const QColor kStaleColour(255, 0, 255);

// What the previous question left on screen, so that a leftover shows.
void leaveStaleScreen() {
    QImage stale(4, 4, QImage::Format_RGB32);
    stale.fill(kStaleColour);
    Form2->Image1->setPicture(stale);
    Form2->Memo1->setPlainText(QStringLiteral("старый вопрос"));
    for (int k = 1; k <= 4; ++k)
        Form2->option(k)->setText(QStringLiteral("старый ответ"));
}

// Used both to write the test files and to build the expected captions, so the two agree for any
// count.
QStringList answerLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("ответ %1").arg(i);
    return lines;
}

// Turns the lines in the file into the four captions expected on screen. Three lines give three
// captions and an empty one; five lines give the first four, and the fifth is dropped.
QStringList padded(QStringList lines) {
    lines = lines.mid(0, 4);
    while (lines.size() < 4)
        lines << QString();
    return lines;
}

// One row of startShowsAWholeScreen. Rows that share a title also share one test file, written
// from the first of them, so their picture and answers must be the same.
struct Case {
    const char* name;
    QString title;
    QString picture;
    int answers;
    // When true, default.bmp is moved out of the way for the length of the row.
    bool withoutDefault;
    // An invalid QColor() stands for no picture at all.
    QColor shown;
    // Compared as a whole list, so order counts: the picture's failure comes before that of the
    // answer lines.
    QStringList errors;
};

// Only some failures are reported. A picture that exists but can't be read gives way silently to
// the fallback, while a missing file is named even when the fallback appears. Without a fallback,
// a bad bitmap is reported as default.bmp, a missing file still under its own name. Missing answer
// lines give one error with the zero-based index of the first gap: two lines report index 2, and
// nothing for 3. A surplus fifth line reports nothing.
QList<Case> cases() {
    return {
        {"missing picture file",
         QStringLiteral("Нет файла"),
         QStringLiteral("nope.bmp"),
         4,
         false,
         kDefaultColour,
         {QStringLiteral("Cannot open file nope.bmp.")}},
        {"bitmap that is not one",
         QStringLiteral("Не рисунок"),
         QStringLiteral("plohaya.bmp"),
         4,
         false,
         kDefaultColour,
         {}},
        {"unknown extension",
         QStringLiteral("Картинка GIF"),
         QStringLiteral("pic.gif"),
         4,
         false,
         kDefaultColour,
         {}},
        {"no extension",
         QStringLiteral("Без расширения"),
         QStringLiteral("pic"),
         4,
         false,
         kDefaultColour,
         {}},
        {"three answer lines",
         QStringLiteral("Три ответа"),
         QStringLiteral("kartinka.bmp"),
         3,
         false,
         kQuestionColour,
         {QStringLiteral("List index out of bounds (3)")}},
        {"two lines and a missing file",
         QStringLiteral("Два ответа"),
         QStringLiteral("nope.bmp"),
         2,
         false,
         kDefaultColour,
         {QStringLiteral("Cannot open file nope.bmp."),
          QStringLiteral("List index out of bounds (2)")}},
        {"five answer lines",
         QStringLiteral("Пять ответов"),
         QStringLiteral("kartinka.bmp"),
         5,
         false,
         kQuestionColour,
         {}},
        {"missing file, no fallback",
         QStringLiteral("Нет файла"),
         QStringLiteral("nope.bmp"),
         4,
         true,
         QColor(),
         {QStringLiteral("Cannot open file nope.bmp.")}},
        {"bad bitmap, no fallback",
         QStringLiteral("Не рисунок"),
         QStringLiteral("plohaya.bmp"),
         4,
         true,
         QColor(),
         {QStringLiteral("Cannot open file default.bmp.")}},
    };
}

// Built from the title so that each test has its own text, and the writing and checking sides use
// the same one.
QString textOf(const QString& title) {
    return QStringLiteral("Вопрос теста «%1»").arg(title);
}

} // namespace

// The test files are written once and shared by all functions. Only default.bmp is moved during a
// run, and it must be back in place before the next row.
class TestRunMends : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Passed to enterFolder at the start and handed to leaveFolder at the end.
    QString m_previousDir;

    QString path(const QString& name) const { return m_folder.path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        int n = 0;
        QSet<QString> written;
        for (const Case& c : cases()) {
            // Two titles occur twice in the table, once with the fallback and once without, so
            // nine rows give seven files, t1.klt to t7.klt.
            if (written.contains(c.title))
                continue;
            written.insert(c.title);
            writeTest(m_folder.path(), QStringLiteral("t%1.klt").arg(++n),
                      testFile(c.title,
                               {question({textOf(c.title)}, answerLines(c.answers), c.picture)},
                               QStringLiteral("1")));
        }
        // Two questions, both broken, so that the second position is broken whatever the order.
        writeTest(
            m_folder.path(), QStringLiteral("dva.klt"),
            testFile(
                QStringLiteral("Два плохих"),
                {question({QStringLiteral("Первый")}, answerLines(3), QStringLiteral("nope.bmp")),
                 question({QStringLiteral("Второй")}, answerLines(3), QStringLiteral("nope.bmp"))},
                QStringLiteral("11")));
        // The only real picture that a question names. nope.bmp is deliberately never written,
        // which makes it the missing file.
        writePicture(path(QStringLiteral("kartinka.bmp")), kQuestionColour);
        // The same bytes under three names, to cover a .bmp with bad contents, another extension
        // and no extension. A real bitmap starts with the letters BM, so these can't be read as
        // one.
        for (const char* name : {"plohaya.bmp", "pic.gif", "pic"}) {
            QFile garbage(path(QString::fromLatin1(name)));
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write("XX this is not a picture at all");
        }
        // The fallback gets this colour, which the rows expect wherever the question's own picture
        // can't be shown.
        enterFolder(m_folder.path(), m_previousDir, kDefaultColour);
    }

    void cleanupTestCase() { leaveFolder(m_previousDir); }

    // Every function and row starts from the menu as after start-up, which reports nothing.
    void init() {
        freshWindows();
        QCOMPARE(errors(), QStringList());
    }

    // The values in each row must be streamed in the order of the columns declared here.
    void startShowsAWholeScreen_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("answers");
        QTest::addColumn<bool>("withoutDefault");
        QTest::addColumn<QColor>("shown");
        QTest::addColumn<QStringList>("reported");
        for (const Case& c : cases())
            QTest::newRow(c.name) << c.title << c.answers << c.withoutDefault << c.shown
                                  << c.errors;
    }

    // Follows a one-question test all the way: start, answer, results, review, results, menu. The
    // screen is made stale before the start and again before the review, because both fill the
    // same window.
    void startShowsAWholeScreen() {
        QFETCH(QString, title);
        QFETCH(int, answers);
        QFETCH(bool, withoutDefault);
        QFETCH(QColor, shown);
        QFETCH(QStringList, reported);
        const QString fallback = path(QStringLiteral("default.bmp"));
        const QString aside = path(QStringLiteral("aside.bmp"));
        // Comes before the guard is set up, so a failed rename leaves the function with nothing to
        // put back.
        if (withoutDefault)
            QVERIFY(QFile::rename(fallback, aside));
        // Put back even when a check fails, for the rows after this one.
        const auto restore = qScopeGuard([&] {
            if (withoutDefault)
                QFile::rename(aside, fallback);
        });

        leaveStaleScreen();
        // Cleared just before the start, so that the list read afterwards holds the start's own
        // failures only.
        errors().clear();
        startTopic(title);
        const QStringList seen = errors();

        QCOMPARE(seen, reported);
        QCOMPARE(Form2->Memo1->toPlainText(), textOf(title));
        QCOMPARE(captions(), padded(answerLines(answers)));
        // In the rows without a fallback both sides are invalid colours, which proves that the
        // stale picture was removed and not just left in place.
        QCOMPARE(shownPictureColour(), shown);
        // The rest of the start ran: the header, the switch of windows and the clock agree.
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №1.  Правильных ответов: 0."));
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form2->Timer1->isActive());
        // No option has been chosen on the new screen yet, so Continue must stay disabled even
        // after a reported failure.
        QVERIFY(!Form2->BitBtn1->isEnabled());
        QCOMPARE(quiz::Position, 1);
        // Option 1 is the key in every file written here, so this answer is right. It is also the
        // only question, so the results follow at once.
        QVERIFY(answer(1).shown);
        QVERIFY(Form3->isVisible());

        // The review shows the same whole screen and reports the same failures.
        errors().clear();
        leaveStaleScreen();
        QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
        QCOMPARE(errors(), reported);
        QCOMPARE(captions(), padded(answerLines(answers)));
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №1."));
        // The chosen option was the right one, so it is marked green; reviewShowsAWholeScreen
        // covers the wrong choice.
        QCOMPARE(Form2->optionColor(1), platform::clGreen);
        errors().clear();
        // The first click leaves the review for the results, the second leaves the results for the
        // menu. With the errors cleared just before, the last check shows that the way back
        // reports nothing.
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        QVERIFY(Form1->isVisible());
        QCOMPARE(errors(), QStringList());
    }

    void nextQuestionShowsAWholeScreen() {
        startTopic(QStringLiteral("Два плохих"));
        // Whichever question comes first, it fails twice: once for the picture and once for the
        // fourth answer line.
        QCOMPARE(errors().size(), 2);
        errors().clear();
        // Order gives the question's number in the file for a position on screen. With Order[2]
        // equal to 1, the file's first question is shown second, and its text is the one to
        // expect.
        const QString second =
            quiz::Order[2] == 1 ? QStringLiteral("Первый") : QStringLiteral("Второй");
        // Done after the first question is up, so that only the move to the second one can clear
        // the leftovers.
        leaveStaleScreen();
        QVERIFY(answer(1).shown);
        QCOMPARE(errors(), (QStringList{QStringLiteral("Cannot open file nope.bmp."),
                                        QStringLiteral("List index out of bounds (3)")}));
        QCOMPARE(Form2->Memo1->toPlainText(), second);
        QCOMPARE(captions(), padded(answerLines(3)));
        QCOMPARE(shownPictureColour(), kDefaultColour);
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №2. Правильных ответов: 1."));
        QCOMPARE(quiz::Position, 2);
        // One of two questions is answered, so the bar must reach 50 although loading the second
        // one reported failures.
        QCOMPARE(Form2->crProgressBar1->percent(), 50);
        QVERIFY(!Form2->BitBtn1->isEnabled());
    }

    void reviewShowsAWholeScreen() {
        // Both questions answered, the first right (key 1) and the second wrong.
        startTopic(QStringLiteral("Два плохих"));
        QVERIFY(answer(1).shown);
        QCOMPARE(quiz::Position, 2);
        // The key is 1 for both questions, so option 2 is wrong here, and this second answer ends
        // the test.
        QVERIFY(answer(2).shown);
        QVERIFY(Form3->isVisible());
        errors().clear();
        leaveStaleScreen();
        // This button opens the question at the second position, the one answered wrongly.
        QTest::mouseClick(Form3->BitBtn3, Qt::LeftButton);
        QCOMPARE(errors(), (QStringList{QStringLiteral("Cannot open file nope.bmp."),
                                        QStringLiteral("List index out of bounds (3)")}));
        QCOMPARE(captions(), padded(answerLines(3)));
        QCOMPARE(shownPictureColour(), kDefaultColour);
        QCOMPARE(Form2->crLabel1->caption(), QStringLiteral("Вопрос №2."));
        // A wrong choice marks two options: the chosen one, 2, in red and the right one, 1, in
        // green.
        QCOMPARE(Form2->optionColor(2), platform::clRed);
        QCOMPARE(Form2->optionColor(1), platform::clGreen);
        errors().clear();
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(Form3->isVisible());
        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        QVERIFY(Form1->isVisible());
        QCOMPARE(errors(), QStringList());
    }
};

QTEST_MAIN(TestRunMends)
#include "test_run_mends.moc"
