// The program's own start-up (as in app/main.cpp) up to the first painted topic menu, for
// bench_startup.sh.

#include "FirstPaintExit.h"
#include "controls/Look.h"
#include "forms/Startup.h"
#include "forms/main.h"
#include "quiz/TestState.h"

#include <QApplication>

int main(int argc, char** argv) {
    quiz::resetTestState();
    QApplication app(argc, argv);
    platform::applyLook(app);
    createForms();
    if (Form1)
        new FirstPaintExit(Form1);
    const int result = runMenu();
    destroyForms();
    return result;
}
