#pragma once
// The run of a test across the windows: the menu's choice loaded and started in the question
// window, the clock paused while the feedback dialog is up, the results, the reviews and the way
// back to the menu. The windows know none of each other: each tells this object through its
// signals what the learner did, and this object moves and fills the others. Made at start-up,
// once the windows exist; its slots run inside the error guard.

#include "quiz/Parser.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <optional>
#include <string>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class RunEvents;

class TestRun : public QObject {
    Q_OBJECT
public:
    // Connects the windows that exist; a window that could not be built is left out.
    TestRun(TForm1* menu, TForm2* question, TForm3* results, TForm4* feedback,
            QObject* parent = nullptr);

    // The first half of the menu's Continue: the selected entry of the menu (EListError(-1)
    // when none is selected) loaded from the working directory ("Cannot open file %s" when it
    // cannot be read) into TestLines, line 0 as the question window's title, the rest parsed
    // into the store. Stops at the first failure.
    quiz::ParsedTest LoadTest();
    // The second half: the state, the first question, the switch from the menu to the question
    // window, the clock.
    void StartTest(int count, const std::string& keyLine);
    // Stops the clock, fills the results window from the finished test and shows it instead of
    // the question window.
    void ShowResults();
    // Shows position n in the question window, the chosen option red and the right one green.
    void ShowReviewQuestion(int n);

    // Tells events what the run does from now on (none by default: nothing is told). With
    // askName, the first test of the program's run first asks for the learner's name.
    void setEvents(RunEvents* events, bool askName);
    // The same for every run of a test made from now on (the program's, at start-up).
    static void setStartupEvents(RunEvents* events, bool askName);

private:
    // The menu's Continue: LoadTest, then StartTest with what it read.
    void begin();
    // The verdict on the answer just taken, in the modal feedback dialog.
    void showFeedback(bool right, int key);
    // The name window, once per run: false when the learner cancelled it.
    bool learnerKnown();
    void tellStart(const std::string& entry);
    void tellAnswer(int n);
    void tellFinish();

    TForm1* m_menu;
    TForm2* m_question;
    TForm3* m_results;
    TForm4* m_feedback;

    static inline RunEvents* s_startupEvents = nullptr;
    static inline bool s_startupAskName = false;
    RunEvents* m_events = s_startupEvents;
    bool m_askName = s_startupAskName;
    std::optional<std::pair<QString, QString>> m_learner; // name and class, once given
    std::string m_entry;                                  // the running test's file
    // The question on screen since, and how long the feedback dialog was up meanwhile.
    QElapsedTimer m_questionShown;
    QElapsedTimer m_dialogUp;
    qint64 m_dialogMs = 0;
};

inline TestRun* Run = nullptr;
