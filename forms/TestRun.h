#pragma once
// The run of a test across the windows: the menu's choice loaded and started in the question
// window, the clock paused while the feedback dialog is up, the results, the reviews and the way
// back to the menu. The windows know none of each other: each tells this object through its
// signals what the learner did, and this object moves and fills the others. Made at start-up,
// once the windows exist; its slots run inside the error guard.

#include "quiz/Parser.h"

#include <QObject>
#include <string>

class TForm1;
class TForm2;
class TForm3;
class TForm4;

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

private:
    // The menu's Continue: LoadTest, then StartTest with what it read.
    void begin();
    // The verdict on the answer just taken, in the modal feedback dialog.
    void showFeedback(bool right, int key);

    TForm1* m_menu;
    TForm2* m_question;
    TForm3* m_results;
    TForm4* m_feedback;
};

inline TestRun* Run = nullptr;
