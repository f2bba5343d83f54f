// Built only by the test quiz_reaches_no_widgets, which passes when this fails to compile.
#include "quiz/TestState.h"

#include <QWidget>

int main() {
    QWidget window;
    return 0;
}
