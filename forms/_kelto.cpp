#include "forms/_kelto.h"

TForm2::TForm2(QWidget* parent)
    : QWidget(parent) {}

#include "quiz/StartTest.h"

void StartTest(int count, const std::string& keyLine) {
    quiz::startTestState(count, keyLine);
}
