// kelto: a knowledge test for learners. It lists the tests of its working directory, asks the
// chosen test's questions and shows the results; it writes nothing.

#include "controls/Look.h"
#include "forms/Startup.h"
#include "platform/SessionBus.h"
#include "quiz/TestState.h"

#include <QApplication>

int main(int argc, char** argv) {
    quiz::resetTestState();
    platform::noSessionBusLaunch();
    QApplication app(argc, argv);
    platform::applyLook(app);
    createForms();
    const int result = runMenu();
    destroyForms();
    return result;
}
