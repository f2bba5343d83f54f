#pragma once
// What the run of a test tells about itself as it goes, for whoever keeps the results (the
// journal): the first question on screen, each answer as Continue takes it, the results window.
// A review tells nothing. The windows know nothing of where it goes.

#include <QByteArray>
#include <QString>

#include <vector>

// The first question has appeared.
struct RunStart {
    QString learner;        // as typed in the name window; empty when not asked
    QString group;          // the class, as typed
    QString file;           // the test file's name as messages show it
    QString title;          // the menu's title
    QByteArray sha256;      // of the test file's bytes as read, lower-case hex
    std::vector<int> order; // the question number (file order, from 1) at each position
    std::vector<int> key;   // the right option at each position
};

// Continue has taken the answer at a position.
struct RunAnswer {
    int position = 0;
    int question = 0;
    int chosen = 0;
    int right = 0;
    bool correct = false;
    // From the question's appearing to Continue, on a monotonic clock, less the time the
    // feedback dialog was up in between.
    double seconds = 0;
};

// The results window has appeared, showing these.
struct RunFinish {
    int correct = 0;
    int percent = 0;
    int grade = 0;
    QString clock; // "HH:MM:SS"
};

class RunEvents {
public:
    virtual ~RunEvents() = default;
    virtual void started(const RunStart& start) = 0;
    virtual void answered(const RunAnswer& answer) = 0;
    virtual void finished(const RunFinish& finish) = 0;
};
