#pragma once
// The question window: one question of the running test, its clock and progress.

#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

inline TForm2* Form2 = nullptr;

#include <string>

// Turns a loaded test into a running one: the state, the first question, the switch from the
// menu to the question window, the clock.
void StartTest(int count, const std::string& keyLine);
