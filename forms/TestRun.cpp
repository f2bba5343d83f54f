#include "forms/TestRun.h"

#include "controls/BitBtn.h"
#include "controls/Guard.h"
#include "controls/crprgbar.h"
#include "forms/NameWindow.h"
#include "forms/PicturesAhead.h"
#include "forms/RunEvents.h"
#include "forms/RunState.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/main.h"
#include "graphics/Colors.h"
#include "platform/Cp1251.h"
#include "platform/Limits.h"
#include "platform/SafeFile.h"
#include "platform/TestFileName.h"
#include "platform/TextEncoding.h"
#include "quiz/Clock.h"
#include "quiz/Scoring.h"
#include "quiz/TestState.h"
#include "quiz/Texts.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QListWidget>

namespace {

// A slot that hands the signal's arguments to `slot` inside the error guard: no exception
// reaches the window that emitted the signal, nor Qt.
template <class Slot> auto guardedSlot(Slot slot) {
    return [slot = std::move(slot)](auto... args) { platform::guarded([&] { slot(args...); }); };
}

} // namespace

TestRun::TestRun(TForm1* menu, TForm2* question, TForm3* results, TForm4* feedback, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_question(question)
    , m_results(results)
    , m_feedback(feedback) {
    if (m_menu && m_question && m_results)
        connect(m_menu, &TForm1::testChosen, this, guardedSlot([this] { begin(); }));
    if (m_question && m_results) {
        connect(m_question, &TForm2::answerMarked, this, guardedSlot([this](int n, bool right) {
                    m_results->markReviewButton(n, right);
                    tellAnswer(n);
                }));
        connect(m_question, &TForm2::lastAnswerTaken, this, guardedSlot([this] { ShowResults(); }));
        connect(m_question, &TForm2::reviewLeft, this, guardedSlot([this] { m_results->show(); }));
        connect(m_results, &TForm3::reviewRequested, this,
                guardedSlot([this](int n) { ShowReviewQuestion(n); }));
    }
    if (m_question && m_feedback) {
        connect(m_question, &TForm2::feedbackDue, this,
                guardedSlot([this](bool right, int key) { showFeedback(right, key); }));
        // The clock stands still while the dialog is up.
        connect(m_feedback, &TForm4::opened, this, guardedSlot([this] {
                    m_question->setTimer1Enabled(false);
                    m_dialogUp.start();
                }));
        connect(m_feedback, &TForm4::acknowledged, this, guardedSlot([this] {
                    m_question->setTimer1Enabled(true);
                    if (m_dialogUp.isValid())
                        m_dialogMs += m_dialogUp.elapsed();
                    m_dialogUp.invalidate();
                }));
    }
    if (m_results && m_menu)
        connect(m_results, &TForm3::menuRequested, this, guardedSlot([this] { m_menu->show(); }));
    if (m_menu && m_question)
        new FirstPictureAhead(m_menu, this); // goes with this object
}

void TestRun::begin() {
    if (!learnerKnown())
        return;
    try {
        const quiz::ParsedTest test = LoadTest();
        StartTest(test.count, test.keyLine);
    } catch (...) {
        dropPicturesAhead(); // no first question to show it
        throw;
    }
}

void TestRun::setEvents(RunEvents* events, bool askName) {
    m_events = events;
    m_askName = askName;
}

void TestRun::setStartupEvents(RunEvents* events, bool askName) {
    s_startupEvents = events;
    s_startupAskName = askName;
}

bool TestRun::learnerKnown() {
    if (!m_askName || m_learner)
        return true;
    NameWindow window(m_menu);
    if (window.exec() != QDialog::Accepted)
        return false;
    m_learner.emplace(window.learner(), window.group());
    return true;
}

quiz::ParsedTest TestRun::LoadTest() {
    const std::string entry(quiz::TopicFiles.get(m_menu->selectedIndex()));
    // Pictures are looked up in the folder as it stands now, once for the whole test.
    platform::forgetFolderListings();
    // The entry is opened by the very bytes the folder gave; they become text only in a message.
    quiz::TestLines.loadFromNativeFile(entry, platform::displayFileName(entry));
    m_entry = entry;
    // Nothing reads the lines after the parse (the questions hold copies of theirs), so they
    // go back to the system at once; after a parse that failed, so do the questions stored so
    // far, which the next load would empty first.
    try {
        quiz::ParsedTest parsed =
            quiz::parseTest(quiz::TestLines, quiz::Questions, [this](std::string_view title) {
                // A caption holds no more than the menu shows of a title: a first line of
                // megabytes would make every repaint of the title bar slow.
                if (m_question)
                    m_question->setWindowTitle(
                        platform::fromCp1251(title.substr(0, platform::kMaxTitleBytes)));
            });
        quiz::TestLines.clear();
        return parsed;
    } catch (...) {
        quiz::TestLines.clear();
        quiz::clearQuestions(quiz::Questions, quiz::Pictures::keep);
        throw;
    }
}

void TestRun::StartTest(int count, const std::string& keyLine) {
    startTestState(count, keyLine, [this] { m_results->resetReviewRow(); });
    // A mark left by a review must not stand in the new test.
    for (int k = 1; k <= 4; ++k)
        m_question->unmarkOption(k);
    m_question->focusQuestion();
    // The menu goes before the first question is drawn: while its picture is awaited nothing
    // of the menu stands on the screen to be pressed. A failure brings it back.
    m_menu->hide();
    try {
        m_question->ShowQuestion(1);
        m_question->setHeader(quiz::firstHeader(quiz::Position, quiz::CorrectCount));
    } catch (...) {
        m_menu->show();
        throw;
    }
    m_question->show();
    m_question->crProgressBar1->setPercent(0);
    quiz::Hours = 0;
    quiz::Minutes = 0;
    quiz::Seconds = 0;
    m_question->Edit1->setText(quiz::clockText(0, 0, 0));
    m_question->setTimer1Enabled(true);
    m_question->BitBtn1->setEnabled(false);
    quiz::ReviewMode = false;
    drawPictureAheadSoon(2);
    if (m_events)
        tellStart(m_entry);
}

void TestRun::tellStart(const std::string& entry) {
    RunStart start;
    if (m_learner) {
        start.learner = m_learner->first;
        start.group = m_learner->second;
    }
    start.file = platform::displayFileName(entry);
    if (const QListWidgetItem* item = m_menu->ListBox1->item(m_menu->selectedIndex()))
        start.title = item->text();
    // The bytes as the file holds them: the lines in memory may have been turned from UTF-8.
    QByteArray bytes;
    platform::InputFile file(entry);
    try {
        file.requireRegular(start.file);
        platform::readAll(file, bytes, platform::kMaxTestFileBytes, start.file);
    } catch (const std::exception&) {
        bytes.clear(); // gone since it was read: the record still tells the rest
    }
    start.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    for (int p = 1; p <= quiz::QuestionCount; ++p) {
        start.order.push_back(quiz::Order[size_t(p)]);
        start.key.push_back(quiz::Key[size_t(p)]);
    }
    m_dialogMs = 0;
    m_questionShown.start();
    m_events->started(start);
}

void TestRun::tellAnswer(int n) {
    if (!m_events || quiz::ReviewMode)
        return;
    RunAnswer answer;
    answer.position = n;
    answer.question = quiz::Order[size_t(n)];
    answer.chosen = quiz::Given[size_t(n)];
    answer.right = quiz::Key[size_t(n)];
    answer.correct = answer.chosen == answer.right;
    const qint64 shownMs = m_questionShown.isValid() ? m_questionShown.elapsed() : 0;
    answer.seconds = double(std::max<qint64>(0, shownMs - m_dialogMs)) / 1000.0;
    // The next question appears once the dialog that follows is gone; its time starts now and
    // the dialog's is taken off.
    m_dialogMs = 0;
    m_questionShown.start();
    m_events->answered(answer);
}

void TestRun::tellFinish() {
    RunFinish finish;
    finish.correct = quiz::CorrectCount;
    finish.percent = quiz::PercentOf(quiz::CorrectCount, quiz::QuestionCount);
    finish.grade = quiz::gradeFor(finish.percent);
    finish.clock = m_question->Edit1->text();
    m_events->finished(finish);
}

void TestRun::showFeedback(bool right, int key) {
    if (right)
        m_feedback->setVerdict(platform::clGreen, platform::clLime, quiz::rightVerdict(),
                               quiz::praiseLine());
    else
        m_feedback->setVerdict(platform::clMaroon, platform::clRed, quiz::wrongVerdict(),
                               quiz::rightAnswerLine(key));
    // The question window's Continue goes on once the learner has pressed "Ok".
    m_feedback->exec();
}

void TestRun::ShowResults() {
    dropPicturesAhead();
    m_question->setTimer1Enabled(false);
    m_results->fillResults(m_question->Edit1->text());
    m_question->hide();
    m_results->show();
    if (m_events)
        tellFinish();
    m_question->Edit1->setText(quiz::clockText(0, 0, 0));
}

void TestRun::ShowReviewQuestion(int n) {
    m_results->hide();
    quiz::ReviewMode = true;
    m_question->show();
    m_question->BitBtn1->setEnabled(true);
    m_question->focusQuestion();
    m_question->ShowQuestion(n);
    m_question->setHeader(quiz::reviewHeader(n));
    const int given = quiz::Given[size_t(n)];
    if (given >= 1 && given <= 4)
        m_question->setOptionColor(given, platform::clRed);
    const int key = quiz::Key[size_t(n)];
    if (key >= 1 && key <= 4)
        m_question->setOptionColor(key, platform::clGreen);
    m_question->describeOptions(given, key);
}
