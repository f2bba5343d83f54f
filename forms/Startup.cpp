#include "forms/Startup.h"

#include "controls/Guard.h"
#include "forms/FirstFrame.h"
#include "forms/TestRun.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/_sprav.h"
#include "forms/main.h"
#include "graphics/MetafileClient.h"

#include <QApplication>

void createForms() {
    createMenuForm();
    createOtherForms();
}

void createMenuForm() {
    platform::guarded([] { Form1 = new TForm1; });
}

void createMenuFirst() {
    createMenuForm();
    // The help file is read before any window is shown: its error box comes before the menu,
    // while the help window itself is created after the menu's first frame.
    readHelpAhead();
    holdUntilFirstFrame(Form1, createOtherForms);
}

void createOtherForms() {
    platform::guarded([] { Form2 = new TForm2; });
    platform::guarded([] { Form3 = new TForm3; });
    platform::guarded([] { Form4 = new TForm4; });
    platform::guarded([] { Form5 = new TForm5; });
    // The windows know none of each other: the run of a test carries the traffic between them.
    platform::guarded([] { Run = new TestRun(Form1, Form2, Form3, Form4); });
}

int runMenu() {
    if (!Form1)
        return 1;
    // Only the menu's close ends the program; the help window may still be open then, and the
    // menu is merely hidden while a test runs.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject session;
    QObject::connect(Form1, &TForm1::closed, &session, [] { QCoreApplication::exit(0); });
    // The helper is started once the menu is on screen, so that it takes nothing from the first
    // frame.
    afterFirstFrame(platform::prepareMetafileHelper);
    Form1->show();
    const int result = QApplication::exec();
    releaseLists();
    return result;
}

void destroyForms() {
    delete Run;
    Run = nullptr;
    delete Form5;
    Form5 = nullptr;
    delete Form4;
    Form4 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    forgetHelpReadAhead();
}
