// kelto-results: the teacher's program. The command line's exports run without a window (and
// the PDF without a display); otherwise the main window opens the journal folder.

#include "journal/JournalReader.h"
#include "journal/ServerSchema.h"
#include "journal/ServerSource.h"
#include "results/core/CommandLine.h"
#include "results/core/Csv.h"
#include "results/core/TestLibrary.h"
#include "results/report/PdfReport.h"
#include "results/window/ResultsWindow.h"

#include "platform/QtTranslation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QSaveFile>

#include <cstdio>
#include <memory>

namespace {

// Writes UTF-8 whatever the locale is, by byte count rather than up to a terminating zero.
void printText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Used by the exports and by the window alike, so the same request and settings lead both to the
// same folder.
QString journalFolder(const results::ResultsRequest& request) {
    return results::chooseJournalFolder(request.folder, results::lastOpenedFolder(),
                                        results::settingJournalFolder());
}

// The exports for scripts: the journal read once, what was skipped on stderr.
int runExport(const results::ResultsRequest& request) {
    const QString folder = journalFolder(request);
    const std::unique_ptr<journal::LineSource> source = journal::sourceFor(folder);
    journal::JournalStore store;
    QString error;
    // The read fills error when it fails. Returning here comes before the output is opened, so the
    // file of an earlier export stays as it was.
    if (!journal::readJournal(*source, store, {journal::UnfinishedLines::Take, 0}, error)) {
        printText(stderr, QStringLiteral("kelto-results: ") + error + u'\n');
        return 1;
    }
    for (const journal::ReadWarning& warning : store.warnings())
        printText(stderr, QStringLiteral("kelto-results: ") + warning.text() + u'\n');
    // warnings() can hold fewer entries than warningCount() counts: with 130 counted and 100 kept,
    // the loop prints 100 and this line tells of 30 more.
    if (store.warningCount() > store.warnings().size())
        printText(stderr, QStringLiteral("kelto-results: и ещё предупреждений: %1\n")
                              .arg(store.warningCount() - store.warnings().size()));
    // The summary goes to stderr because stdout may be carrying the CSV itself.
    printText(stderr, QStringLiteral("kelto-results: ") + store.summary() + u'\n');

    // writePdfReport() opens and writes the output on its own, so this branch returns before the
    // CSV handling below.
    if (request.action == results::ResultsRequest::Action::Pdf) {
        const results::PdfSummary summary{source->describe(), store.summary()};
        if (!results::writePdfReport(store, results::attemptsByStart(store), summary,
                                     request.output, error)) {
            printText(stderr, QStringLiteral("kelto-results: ") + error + u'\n');
            return 1;
        }
        return 0;
    }
    const QByteArray csv = request.action == results::ResultsRequest::Action::Csv
                               ? results::attemptsCsv(store)
                               : results::itemsCsv(store);
    // With no output file the CSV goes to stdout. Buffered bytes may fail to be written only at
    // the flush, so its result decides the exit code.
    if (request.output.isEmpty()) {
        std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // QSaveFile writes to a temporary file and puts it in place in commit(). The conditions run in
    // order, so a failed open or a short write never reaches commit(), and an existing file is
    // kept.
    QSaveFile out(request.output);
    if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit()) {
        printText(stderr,
                  QStringLiteral("kelto-results: %1: %2\n").arg(request.output, out.errorString()));
        return 1;
    }
    return 0;
}

// --init-server: the server's schema made, or an older one upgraded in place.
int initServer(const QString& place) {
    QString error;
    // Both steps report through the same error string: parse() for a place that gives no address,
    // initServer() for the work on the server. The second runs only when the first gave an
    // address.
    const auto address = journal::ServerAddress::parse(place, error);
    if (!address || !journal::initServer(*address, error)) {
        printText(stderr, QStringLiteral("kelto-results: ") + error + u'\n');
        return 1;
    }
    printText(stdout, QStringLiteral("Схема журнала на сервере %1 готова (версия %2).\n")
                          .arg(address->describe())
                          .arg(journal::kServerSchemaVersion));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The arguments are read before any application object exists, because the action decides
    // which kind is built: core for CSV and server set-up, GUI for the PDF, widgets for the
    // window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const results::ResultsRequest request = results::parseCommandLine(arguments);
    using Action = results::ResultsRequest::Action;
    switch (request.action) {
    case Action::Print:
        printText(stdout, request.text);
        return 0;
    case Action::Error:
        // Exit code 2 marks a command line that was not accepted; exports and server set-up that
        // fail while running return 1.
        printText(stderr, QStringLiteral("kelto-results: ") + request.text);
        return 2;
    case Action::Csv:
    case Action::Items: {
        QCoreApplication app(argc, argv);
        return runExport(request);
    }
    case Action::Pdf: {
        // The PDF needs fonts, not a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform plugin is picked while this object is constructed, so the variable has to
        // be set first. A value already in the environment is kept.
        QGuiApplication app(argc, argv);
        return runExport(request);
    }
    case Action::InitServer: {
        QCoreApplication app(argc, argv);
        // For this action request.folder holds the server's address, not a directory.
        return initServer(request.folder);
    }
    case Action::Window:
        break;
    }
    QApplication app(argc, argv);
    // Qt's own texts (dialogs, buttons, context menus) in Russian, as in the learner's program.
    platform::installQtRussian(app);
    QApplication::setApplicationName(QStringLiteral("kelto-results"));
    QApplication::setApplicationVersion(QStringLiteral(KELTO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KELTO_RESULTS_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelto-results")));
    // library and journal are declared before window, which is given both, so they are destroyed
    // after it.
    results::TestLibrary library;
    // A folder from the command line wins over the one in the settings and is made absolute
    // against the current directory.
    library.scan(request.testsFolder.isEmpty() ? results::settingTestsFolder()
                                               : QDir(request.testsFolder).absolutePath());
    journal::LiveJournal journal;
    results::ResultsWindow window(journal, library);
    window.show();
    window.openFolder(journalFolder(request));
    return app.exec();
}
