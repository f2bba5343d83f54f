// The results for the teacher through the real windows: kelto.ini in the test folder
// (folder=results, askName=true), the name window, a whole test and its records compared field by
// field with what the windows showed; a review records nothing; the name asked once per run;
// without settings no name window and no file anywhere; a folder that cannot be written and one
// that never answers show the learner nothing and keep the windows answering.

#include "../TestFiles.h"
#include "../forms/RunFixture.h"
#include "../journal/JournalFixture.h"
#include "../journal/Processes.h"

#include "app/ResultsJournal.h"
#include "forms/NameWindow.h"
#include "journal/Journal.h"
#include "journal/Spool.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>

using namespace runfixture;
using namespace journalfixture;

namespace {

// Written into the test file as its title and then used to pick the topic, so both must stay the
// same text.
const QString kTitle = QStringLiteral("Два вопроса");

// The name window as the learner answers it, from inside its modal wait: the name and class
// typed, then Enter (or Escape to cancel). seen tells what the window was like.
struct NameSeen {
    // The starting values are the wrong answers: the cases expect shown to turn true and the three
    // button states to turn false, so a check cannot pass on a value that was never filled in.
    bool shown = false;
    bool continueEnabledEmpty = true;
    bool continueEnabledSpaces = true;
    bool continueEnabledTooLong = true;
    bool tabReachesGroup = false;
    // The answer waits on this timer; it goes with the case, so a window that never came
    // leaves no answer behind for the next case.
    std::unique_ptr<QTimer> timer = std::make_unique<QTimer>();
    QString nameField;
    QString groupField;
    QString title;
};

// Types text as key presses (Cyrillic included, which QTest's own typing cannot).
void typeText(QWidget* widget, const QString& text) {
    // sendEvent() handles each key before it returns, so the widget's text and the state of the
    // button can be read straight after the call.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Must be called before the step that opens the window: that step does not return until the window
// closes, and the timer fires inside the window's own event loop. The timer keeps a reference to
// seen, so seen must live as long as the wait; it owns the timer, so the two end together.
void answerNameWindow(NameSeen& seen, const QString& name, const QString& group, bool cancel) {
    seen.timer->setSingleShot(true);
    seen.timer->setInterval(0);
    QObject::connect(seen.timer.get(), &QTimer::timeout, [&seen, name, group, cancel] {
        auto* window = qobject_cast<NameWindow*>(QApplication::activeModalWidget());
        // The timer fires once only. Without a name window it leaves shown false, which is what
        // the cases that expect no window check.
        if (!window)
            return;
        seen.shown = true;
        seen.title = window->windowTitle();
        seen.nameField = spokenName(window->NameEdit);
        seen.groupField = spokenName(window->GroupEdit);
        // Read before any key is sent, so this is the state of the button for an empty name.
        seen.continueEnabledEmpty = window->ContinueButton->isEnabled();
        typeText(window->NameEdit, QStringLiteral("   "));
        seen.continueEnabledSpaces = window->ContinueButton->isEnabled();
        // Set in one step instead of 101 key presses; the button must refuse a name of this
        // length.
        window->NameEdit->setText(QString(101, u'я'));
        seen.continueEnabledTooLong = window->ContinueButton->isEnabled();
        window->NameEdit->clear();
        // The blanks around the name are there to be cut: "  Иванова Мария " has to arrive in the
        // record as "Иванова Мария".
        typeText(window->NameEdit, QStringLiteral("  ") + name + QStringLiteral(" "));
        QTest::keyClick(window->NameEdit, Qt::Key_Tab);
        seen.tabReachesGroup = window->focusWidget() == window->GroupEdit;
        // The group goes to whatever widget has the focus, so a wrong Tab order would also show in
        // the recorded class.
        typeText(window->focusWidget(), group);
        // Comes last, since either key ends the modal wait, after which the window's fields are no
        // longer to be used.
        QTest::keyClick(window->focusWidget(), cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
    seen.timer->start();
}

// The name the journal gives its file, one for each computer and user: host pc5 and login anna
// give fileNamePart("pc5-anna") with .jsonl after it.
QString journalFileIn(const QString& folder) {
    return folder + u'/' +
           journal::fileNamePart(journal::hostName() + u'-' + journal::loginName()) +
           QStringLiteral(".jsonl");
}

// Every file under a folder, for "nothing written".
QStringList filesUnder(const QString& root) {
    QStringList files;
    // Without Hidden the iterator would not go down into folders such as .local, where the spool
    // lies; System adds sockets, pipes and broken links.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Each case plays one run of the program: freshHome(), writeIni() and then startProgram(), in this
// order, because the start takes its settings from the home and the ini file as it finds them. The
// windows are then driven as a learner would, and the journal's files are read back. The tests
// folder and the test file in it are shared by all the cases.
class TestJournalRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_previousDir;
    QString m_tests;
    // The test file exactly as it lies on the disk, for the checksum in the start record.
    QByteArray m_testBytes;
    // Null when the settings name no journal folder; two cases rely on that.
    std::unique_ptr<ResultsJournal> m_results;

    // A home of its own for each case; its settings, spool and data all there.
    void freshHome(const QString& name) {
        // With HOME moved and the XDG variables unset, the default places all fall inside this
        // folder.
        const QString home = m_root.path() + u'/' + name;
        QVERIFY(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
        for (const char* variable :
             {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qunsetenv(variable);
        // This folder is never made, so settings installed for the whole computer cannot leak into
        // a case.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home + QStringLiteral("/etc-xdg")));
    }

    void writeIni(const QByteArray& ini) {
        // No text means no ini file. A file that is already missing is not an error here, so the
        // cases may run in any order.
        if (ini.isEmpty())
            QFile::remove(m_tests + QStringLiteral("/kelto.ini"));
        else
            testfiles::writeFile(m_tests + QStringLiteral("/kelto.ini"), ini);
    }

    // The program's start with the settings as they are now: its journal, then the windows.
    void startProgram() {
        // An empty request stands for a command line without options, so the journal's settings
        // can come only from files.
        m_results = keepResults(StartRequest{});
        createWindows();
        // Messages from before this point are dropped, so a later check of errors() counts those
        // of this run alone.
        errors().clear();
    }

    // May be called twice: one case ends its run itself and cleanup() does so again. The windows
    // go first, because they are the source of the records that the journal is about to close on.
    void endProgram() {
        destroyWindows();
        if (m_results)
            m_results->close();
        m_results.reset();
        // This is static state of TestRun, which outlives m_results, so it is reset by hand before
        // the next case.
        TestRun::setStartupEvents(nullptr, false);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_tests = m_root.path() + QStringLiteral("/tests");
        QVERIFY(QDir().mkpath(m_tests));
        writeTest(m_tests, QStringLiteral("dva.klt"), twoQuestions(kTitle));
        // Read back from the disk and not taken from twoQuestions(), since the checksum covers the
        // bytes that were really written.
        QFile file(m_tests + QStringLiteral("/dva.klt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_testBytes = file.readAll();
        enterFolder(m_tests, m_previousDir);
    }
    // Leaves the temporary folder before m_root removes it.
    void cleanupTestCase() { QDir::setCurrent(m_previousDir); }
    // Runs after a failed case too, where QVERIFY has returned before the case could end its own
    // run.
    void cleanup() { endProgram(); }

    // Follows one attempt from the name window to the results: a start record, two answers and a
    // finish, each compared with the quiz's own state or with what the windows showed. A second
    // start in the same run then adds a fifth record.
    void wholeTestRecordedFieldByField() {
        freshHome(QStringLiteral("whole"));
        writeIni("[journal]\nfolder=results\naskName=true\n");
        startProgram();
        QVERIFY(m_results);

        NameSeen name;
        answerNameWindow(name, QStringLiteral("Иванова Мария"), QStringLiteral("7Б"), false);
        startTopic(kTitle);
        QVERIFY(name.shown);
        QCOMPARE(name.title, QStringLiteral("Представьтесь"));
        QCOMPARE(name.nameField, QStringLiteral("Фамилия и имя"));
        QCOMPARE(name.groupField, QStringLiteral("Класс"));
        QVERIFY(!name.continueEnabledEmpty);
        QVERIFY(!name.continueEnabledSpaces);
        QVERIFY(!name.continueEnabledTooLong);
        QVERIFY(name.tabReachesGroup);
        QVERIFY(Form2->isVisible());
        // The quiz counts from 1 and the copies from 0, so position p is found at p - 1. Copies
        // are taken because the second start below sets up the quiz again.
        const std::vector<int> order{quiz::Order[1], quiz::Order[2]};
        const std::vector<int> key{quiz::Key[1], quiz::Key[2]};
        // The first answer right, the second wrong.
        QVERIFY(answer(key[0]).shown);
        // Any answer but the right one: a key of 1 gives 2, a key of 3 gives 1.
        QVERIFY(answer(key[1] == 1 ? 2 : 1).shown);
        QVERIFY(Form3->isVisible());
        // The clock is the last word of the caption; it is kept now, before the review, to be
        // compared with the finish record.
        const QString shownClock = Form3->crLabel5->caption().section(u' ', -1);
        // A review records nothing.
        QTest::mouseClick(Form3->reviewButton(1), Qt::LeftButton);
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
        QVERIFY(Form3->isVisible());
        // Records are sent in the background, so the file may be read only after this wait.
        QVERIFY(m_results->journal().waitDelivered(std::chrono::seconds(10)));

        const ReadBack back = readJournal(journalFileIn(m_tests + QStringLiteral("/results")));
        QCOMPARE(back.broken, 0);
        // One start, two answers and one finish; a record made by the review would be the fifth.
        QCOMPARE(back.records.size(), size_t(4));
        const QJsonObject start = back.records[0];
        const QString attempt = start.value(QStringLiteral("attempt")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(attempt).hasMatch());
        const QRegularExpression rfc3339(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        // These are the fourteen fields checked around this line, so a field added to the record
        // fails here until the test knows it.
        QCOMPARE(start.keys().size(), 14);
        QCOMPARE(start.value(QStringLiteral("v")).toInt(), 1);
        QCOMPARE(start.value(QStringLiteral("type")).toString(), QStringLiteral("start"));
        QVERIFY(rfc3339.match(start.value(QStringLiteral("time")).toString()).hasMatch());
        QCOMPARE(start.value(QStringLiteral("host")).toString(), journal::hostName());
        QCOMPARE(start.value(QStringLiteral("user")).toString(), journal::loginName());
        QCOMPARE(start.value(QStringLiteral("learner")).toString(),
                 QStringLiteral("Иванова Мария"));
        QCOMPARE(start.value(QStringLiteral("class")).toString(), QStringLiteral("7Б"));
        QCOMPARE(start.value(QStringLiteral("file")).toString(), QStringLiteral("dva.klt"));
        QCOMPARE(start.value(QStringLiteral("title")).toString(), kTitle);
        QCOMPARE(start.value(QStringLiteral("sha256")).toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(m_testBytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(start.value(QStringLiteral("count")).toInt(), 2);
        QCOMPARE(start.value(QStringLiteral("order")).toArray(), (QJsonArray{order[0], order[1]}));
        // The right answers are joined without a separator in the order shown: 3 and then 1 give
        // "31".
        QCOMPARE(start.value(QStringLiteral("key")).toString(),
                 QString::number(key[0]) + QString::number(key[1]));
        // The records are written in the documented order of their fields.
        QVERIFY(back.lines[0].startsWith("{\"v\":1,\"type\":\"start\",\"attempt\":"));

        // Record 0 is the start, so the answer at position p is record p.
        for (int p = 1; p <= 2; ++p) {
            const QJsonObject answer = back.records[size_t(p)];
            QCOMPARE(answer.keys().size(), 10);
            QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("answer"));
            QCOMPARE(answer.value(QStringLiteral("attempt")).toString(), attempt);
            QVERIFY(rfc3339.match(answer.value(QStringLiteral("time")).toString()).hasMatch());
            QCOMPARE(answer.value(QStringLiteral("position")).toInt(), p);
            QCOMPARE(answer.value(QStringLiteral("question")).toInt(), order[size_t(p - 1)]);
            QCOMPARE(answer.value(QStringLiteral("chosen")).toInt(), quiz::Given[size_t(p)]);
            QCOMPARE(answer.value(QStringLiteral("right")).toInt(), key[size_t(p - 1)]);
            // Only the first question was answered with its key.
            QCOMPARE(answer.value(QStringLiteral("correct")).toBool(), p == 1);
            const double seconds = answer.value(QStringLiteral("seconds")).toDouble();
            QVERIFY2(seconds >= 0 && seconds < 30, qPrintable(QString::number(seconds)));
        }
        const QJsonObject finish = back.records[3];
        QCOMPARE(finish.keys().size(), 8);
        QCOMPARE(finish.value(QStringLiteral("type")).toString(), QStringLiteral("finish"));
        QCOMPARE(finish.value(QStringLiteral("attempt")).toString(), attempt);
        QCOMPARE(finish.value(QStringLiteral("correct")).toInt(), 1);
        // Ties the record to the window, while the next check ties it to the arithmetic: 1 right
        // of 2 is 50 percent.
        QCOMPARE(Form3->crLabel1->caption(),
                 QStringLiteral("Правильных ответов: %1%")
                     .arg(finish.value(QStringLiteral("percent")).toInt()));
        QCOMPARE(finish.value(QStringLiteral("percent")).toInt(), 50);
        QCOMPARE(QString::number(finish.value(QStringLiteral("grade")).toInt()),
                 Form3->crLabel4->caption());
        QCOMPARE(finish.value(QStringLiteral("clock")).toString(), shownClock);

        // The second test of the run asks no name and carries the same one.
        QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
        // Armed with another name, so that a window opened by mistake would be noticed here and
        // would also change the learner in the fifth record.
        NameSeen again;
        answerNameWindow(again, QStringLiteral("Другой"), QString(), false);
        startTopic(kTitle);
        QVERIFY(!again.shown);
        QVERIFY(Form2->isVisible());
        QVERIFY(m_results->journal().waitDelivered(std::chrono::seconds(10)));
        const ReadBack more = readJournal(journalFileIn(m_tests + QStringLiteral("/results")));
        // No question of the second attempt has been answered yet, so only its start is added, to
        // the same file.
        QCOMPARE(more.records.size(), size_t(5));
        QCOMPARE(more.records[4].value(QStringLiteral("learner")).toString(),
                 QStringLiteral("Иванова Мария"));
        QVERIFY(more.records[4].value(QStringLiteral("attempt")).toString() != attempt);
        QCOMPARE(errors(), QStringList());
        // The spool and the folder that the journal made are the user's alone.
        QCOMPARE(modeOf(m_tests + QStringLiteral("/results")), 0700);
        QCOMPARE(modeOf(journalFileIn(m_tests + QStringLiteral("/results"))), 0600);
        QCOMPARE(modeOf(QDir::homePath() + QStringLiteral("/.local/state/kelto/spool")), 0700);
    }

    void cancelledNameWindowGoesBackToTheMenu() {
        freshHome(QStringLiteral("cancel"));
        // A journal folder of its own, so the records of other cases cannot be counted here.
        writeIni("[journal]\nfolder=results-cancel\naskName=true\n");
        startProgram();
        // Shown explicitly, because the case then checks that the menu is still there after the
        // cancel.
        Form1->show();
        NameSeen name;
        // The name is typed in full before Escape, so the case also shows that a cancelled name is
        // not kept.
        answerNameWindow(name, QStringLiteral("Петров"), QString(), true);
        startTopic(kTitle);
        QVERIFY(name.shown);
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form2->isVisible());
        // Asked again at the next Continue, since no name was given.
        NameSeen again;
        answerNameWindow(again, QStringLiteral("Петров"), QString(), false);
        startTopic(kTitle);
        QVERIFY(again.shown);
        QVERIFY(Form2->isVisible());
        QVERIFY(m_results->journal().waitDelivered(std::chrono::seconds(10)));
        const ReadBack back =
            readJournal(journalFileIn(m_tests + QStringLiteral("/results-cancel")));
        // The cancelled start has left no record behind; this one belongs to the second try.
        QCOMPARE(back.records.size(), size_t(1));
        QCOMPARE(back.records[0].value(QStringLiteral("learner")).toString(),
                 QStringLiteral("Петров"));
        QCOMPARE(back.records[0].value(QStringLiteral("class")).toString(), QString());
    }

    void withoutSettingsNothingIsWritten() {
        freshHome(QStringLiteral("unset"));
        writeIni({});
        // Taken before the start, so anything the program puts beside the tests shows as a
        // difference.
        const auto before = snapshot(m_tests);
        startProgram();
        QVERIFY(!m_results);
        NameSeen name;
        answerNameWindow(name, QStringLiteral("x"), QString(), false);
        startTopic(kTitle);
        QVERIFY(!name.shown);
        QVERIFY(answer(quiz::Key[1]).shown);
        QVERIFY(answer(quiz::Key[2]).shown);
        QVERIFY(Form3->isVisible());
        // The run is ended before the folders are searched, so files written only at the close
        // would be found too.
        endProgram();
        QCOMPARE(filesUnder(QDir::homePath()), QStringList());
        QCOMPARE(QDir(QDir::homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(snapshot(m_tests), before);
    }

    void askNameAloneAsksNothing() {
        // A name that would be kept nowhere is not asked.
        freshHome(QStringLiteral("askonly"));
        writeIni("[journal]\naskName=true\n");
        startProgram();
        QVERIFY(!m_results);
        NameSeen name;
        answerNameWindow(name, QStringLiteral("x"), QString(), false);
        startTopic(kTitle);
        QVERIFY(!name.shown);
        QVERIFY(Form2->isVisible());
    }

    void folderThatCannotBeWrittenShowsNothing() {
        freshHome(QStringLiteral("failing"));
        // Relative to the folder of tests. The journal makes the last folder itself, as the
        // whole-test case shows, but here its parent is missing as well.
        writeIni("[journal]\nfolder=../gone/results\n");
        startProgram();
        startTopic(kTitle);
        QVERIFY(answer(quiz::Key[1]).shown);
        QVERIFY(answer(quiz::Key[2]).shown);
        QVERIFY(Form3->isVisible());
        // Must succeed although nothing can be delivered, so it stands for the end of the attempts
        // and not for their success.
        QVERIFY(m_results->journal().waitDelivered(std::chrono::seconds(10)));
        const journal::DestinationState state = m_results->journal().states().front();
        // The start, both answers and the finish are all still held for a later try.
        QCOMPARE(state.waiting, 4);
        QVERIFY2(state.lastError.contains(QStringLiteral("нет папки")),
                 qPrintable(state.lastError));
        QCOMPARE(errors(), QStringList());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void folderThatNeverAnswersLeavesTheWindowsAnswering() {
        freshHome(QStringLiteral("stalled"));
        const QString mount = m_root.path() + QStringLiteral("/stalled-mount");
        processes::HangingMount hanging(mount);
        // Not every system can provide such a mount; the case is then skipped with the reason and
        // does not fail.
        if (!hanging.unusable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no never-answering file system: ") +
                             hanging.unusable()));
        writeIni("[journal]\nfolder=" + QFile::encodeName(mount) + "/results\n");
        startProgram();
        // The longest time the event loop did not come round, while the test is taken.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        int ticks = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // The first tick has nothing to be measured from. Ticks at 0, 5 and 130 ms leave 125
            // in longest.
            if (sinceTick.isValid())
                longest = std::max(longest, sinceTick.elapsed());
            sinceTick.start();
            ++ticks;
        });
        tick.start();
        startTopic(kTitle);
        QTest::qWait(300); // the sending has begun and hangs
        QVERIFY(answer(quiz::Key[1]).shown);
        QTest::qWait(300);
        QVERIFY(answer(quiz::Key[2]).shown);
        QVERIFY(Form3->isVisible());
        QTest::qWait(300);
        // Painting goes on: a repaint of the results window is done at once.
        Form3->repaint();
        tick.stop();
        qInfo("longest pause of the event loop with the folder hanging: %lld ms (%d ticks)",
              longest, ticks);
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        // Waits for the local spool and not for delivery, which cannot come while the folder
        // hangs.
        QVERIFY(m_results->journal().waitSpooled(std::chrono::seconds(5)));
        const journal::DestinationState state = m_results->journal().states().front();
        // The sending is still stuck at this point, so the pauses above were measured while the
        // folder was really hanging.
        QVERIFY(state.sending);
        // The end of the program waits 2 s at most; the records stay in the spool.
        destroyWindows();
        QElapsedTimer closing;
        closing.start();
        m_results->close();
        // Allows twice the expected 2 s, so a slow machine passes while a close that waits on the
        // folder fails.
        QVERIFY2(closing.elapsed() < 4000, qPrintable(QString::number(closing.elapsed())));
        const QString spool = QDir::homePath() + QStringLiteral("/.local/state/kelto/spool");
        const QStringList spools = QDir(spool).entryList({QStringLiteral("*.jsonl")});
        QCOMPARE(spools.size(), 1);
        // All four records survive a close that could not deliver them.
        QCOMPARE(readJournal(spool + u'/' + spools.front()).records.size(), size_t(4));
        // The thread that waits on the folder ends with the folder's server.
        QVERIFY(!m_results->journal().ended());
        // Releases the blocked thread. This has to happen while m_results still exists, since the
        // journal is then watched until it reports its end, for 10 s at most.
        hanging.end();
        QVERIFY(QTest::qWaitFor([&] { return m_results->journal().ended(); }, 10000));
    }
};

// The cases drive real widgets, so this needs the full application object and a platform to show
// windows on.
QTEST_MAIN(TestJournalRun)
#include "test_journal_run.moc"
