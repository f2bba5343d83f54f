// kelto: a knowledge test for learners. It lists the tests of its working directory (or of the
// folder or test file named on its command line), asks the chosen test's questions and shows the
// results; it writes no file but its settings and, when the settings ask for it, the results
// for the teacher (app/ResultsJournal.h).

#include "app/CommandLine.h"
#include "app/FontConfigAhead.h"
#include "app/ResultsJournal.h"
#include "app/Start.h"
#include "controls/Look.h"
#include "forms/FirstFrame.h"
#include "forms/Startup.h"
#include "forms/TopicSelection.h"
#include "platform/QtTranslation.h"
#include "platform/SessionBus.h"
#include "platform/Settings.h"
#include "quiz/TestState.h"

#include <QApplication>

#include <algorithm>
#include <string>
#include <vector>

namespace {
std::vector<std::string> arguments(int argc, char** argv) {
    return {argv + std::min(argc, 1), argv + argc};
}
} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = arguments(argc, argv);
    if (const auto status = printJournalStatus(parseCommandLine(args)))
        return *status;
    if (const auto status = endBeforeWindows(parseCommandLine(args), args))
        return *status;
    quiz::resetTestState();
    platform::noSessionBusLaunch();
    FontConfigAhead fontConfig;
    QApplication app(argc, argv);
    const QStringList fontNames = fontConfig.wait();
    // Before any window: the folder dialog and the error box speak Russian too.
    platform::installQtRussian(app);
    platform::applyLook(app, fontNames);
    nameApplication();
    // Read again: the application object took its own options (-platform, -style ...) away.
    StartRequest start = parseCommandLine(arguments(argc, argv));
    if (const auto status = enterStartFolder(start))
        return *status;
    // The start folder is now the working folder: its kelto.ini is the teacher's.
    applyTestSettings(platform::Settings::load(QString()));
    // The results for the teacher, when the settings keep them; without, nothing of it exists.
    const std::unique_ptr<ResultsJournal> results = keepResults(start);
    // The menu reaches the screen first; the other windows and the icon follow at once.
    createMenuFirst();
    afterFirstFrame(setProgramIcon);
    if (!start.testFile.empty())
        selectTopicFile(start.testFile);
    const int result = runMenu();
    destroyForms();
    return result;
}
