/*
 * Takes the program from a parsed command line to the folder the menu lists, in two gates that
 * return an exit status to stop or nullopt to go on. The first runs without an application object
 * and handles printed text and errors that no window could show. The second needs that object for
 * its dialog and error box, and ends by changing the working folder, on which later relative reads
 * depend.
 */
#include "app/Start.h"

#include "controls/Guard.h"
#include "forms/RunState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const QString kLastFolderKey = QStringLiteral("lastFolder");

// A new object for each use, returned without a copy since QSettings cannot be copied. Both names
// are "kelto", which leads to ~/.config/kelto/kelto.conf on Linux.
QSettings settings() {
    return QSettings(QStringLiteral("kelto"), QStringLiteral("kelto"));
}

// Without a display the platform cannot start, and the error box would end the program with a
// fatal error of its own. The toolkit's own -platform option names one that needs none.
bool windowsPossible(const std::vector<std::string>& args) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as missing.
        if (value && *value)
            return true;
    }
    return std::find(args.begin(), args.end(), "-platform") != args.end();
}

} // namespace

void nameApplication() {
    QGuiApplication::setDesktopFileName(QStringLiteral(KELTO_APP_ID));
}

void setProgramIcon() {
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelto")));
}

void applyTestSettings(const platform::Settings& settings) {
    setNewOrderEachStart(settings.flag(QStringLiteral("test/newOrderEachStart")));
}

int reportBadInput(const std::string& message) {
    std::fprintf(stderr, "kelto: %s\n", message.c_str());
    // Null before the application object exists, and then standard error alone gets the message.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        platform::reportErrorText(QFile::decodeName(QByteArray::fromStdString(message)));
    return kBadInputStatus;
}

std::optional<int> endBeforeWindows(const StartRequest& request,
                                    const std::vector<std::string>& args) {
    if (!request.print.empty()) {
        std::fputs(request.print.c_str(), stdout);
        return 0;
    }
    // Where a window is possible the error waits, as it may vanish: "-platform" is unknown to this
    // parse, but the application object removes it before the arguments are read again.
    if (!request.error.empty() && !windowsPossible(args))
        return reportBadInput(request.error);
    return std::nullopt;
}

QString lastChosenFolder() {
    const QString last = settings().value(kLastFolderKey).toString();
    if (!last.isEmpty() && QDir(last).exists())
        return last;
    return QDir::homePath();
}

std::optional<int> enterStartFolder(StartRequest& request) {
    if (!request.error.empty())
        return reportBadInput(request.error);
    // A folder or file on the command line makes --ask-folder without effect.
    if (request.askFolder && !request.givesPlace()) {
        const QString chosen = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Выберите папку с тестами"), lastChosenFolder());
        if (chosen.isEmpty())
            return 0;
        const std::string folder = QFile::encodeName(chosen).toStdString();
        // Checked before it is stored, so an unusable folder is not offered next time.
        if (const std::string error = checkFolder(folder); !error.empty())
            return reportBadInput(error);
        QSettings store = settings();
        store.setValue(kLastFolderKey, chosen);
        store.sync();
        request.folder = folder;
    }
    // With no place given the working folder stays as it is. After success a relative
    // request.folder no longer fits: "tests" would now mean tests/tests, so later code should use
    // the current folder.
    if (request.givesPlace() && ::chdir(request.folder.c_str()) != 0)
        return reportBadInput(request.folder + ": папка не открывается (" + std::strerror(errno) +
                              ")");
    return std::nullopt;
}
