/*
 * Puts the four views in tabs over one shared journal and adds the menus, the exports and the
 * status line. Journal signals update the status line and set dirty flags; refreshLazyViews()
 * turns those flags into work, either on the one-second tick or when the tab changes. The analysis
 * and learner views are rebuilt there while their tab is in front, and otherwise stay marked until
 * it is. The exports ask askSaveFile() for a target and then write from the journal's store, two
 * of them limited to the rows of the attempts table.
 */
#include "results/window/ResultsWindow.h"

#include "journal/ServerSource.h"
#include "results/core/CommandLine.h"
#include "results/core/Csv.h"
#include "results/report/PdfReport.h"
#include "results/window/AnalysisPage.h"
#include "results/window/AttemptsPage.h"
#include "results/window/LearnerPage.h"
#include "results/window/NowPage.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace results {

ResultsWindow::ResultsWindow(journal::LiveJournal& journal, TestLibrary& library, QWidget* parent)
    : QMainWindow(parent)
    , m_journal(journal)
    , m_library(library)
    , m_tabs(new QTabWidget(this))
    , m_now(new NowPage(journal, this))
    , m_attempts(new AttemptsPage(journal, library, this))
    , m_analysis(new AnalysisPage(journal, library, this))
    , m_learner(new LearnerPage(journal, this))
    , m_status(new QLabel(this))
    , m_clock(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Результаты тестов"));
    m_tabs->addTab(m_now, QStringLiteral("&Сейчас"));
    m_tabs->addTab(m_attempts, QStringLiteral("&Попытки"));
    m_tabs->addTab(m_analysis, QStringLiteral("&Анализ теста"));
    m_tabs->addTab(m_learner, QStringLiteral("&Ученик"));
    m_tabs->setAccessibleName(QStringLiteral("Виды"));
    setCentralWidget(m_tabs);
    m_status->setAccessibleName(QStringLiteral("Состояние"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_status, 1);
    // The view menu is made from the tabs, so they have to be in place before this call.
    buildMenus();
    resize(1100, 700);

    // The analysis and the learner's view are made when they are looked at: a journal of a
    // year opens to its tables first.
    // The attempts page fills its lists itself when a journal opens: once is enough.
    connect(&m_journal, &journal::LiveJournal::opened, this, [this] {
        // The flag for the filters' lists is cleared so that refreshLazyViews() doesn't fill them
        // a second time. The other two are set, and whichever of those views is in front is
        // rebuilt at once.
        m_lazyDirty = false;
        m_analysisDirty = m_learnerDirty = true;
        refreshLazyViews();
        showSummary();
    });
    connect(&m_journal, &journal::LiveJournal::updated, this, &ResultsWindow::journalChanged);
    connect(&m_journal, &journal::LiveJournal::failed, this,
            [this](const QString& error) { showSummary(error); });
    connect(m_tabs, &QTabWidget::currentChanged, this, &ResultsWindow::refreshLazyViews);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &ResultsWindow::tick);
    m_clock->start();
}

void ResultsWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(QStringLiteral("&Открыть папку журнала…"), QKeySequence::Open, this,
                    &ResultsWindow::chooseFolder);
    file->addAction(QStringLiteral("Папка &тестов…"), this, &ResultsWindow::chooseTests);
    file->addSeparator();
    file->addAction(QStringLiteral("&Попытки в CSV…"), QKeySequence(QStringLiteral("Ctrl+E")), this,
                    &ResultsWindow::exportAttempts);
    file->addAction(QStringLiteral("&Анализ вопросов в CSV…"), this, &ResultsWindow::exportItems);
    file->addAction(QStringLiteral("&Сводка в PDF…"), QKeySequence::Print, this,
                    &ResultsWindow::exportPdf);
    file->addSeparator();
    file->addAction(QStringLiteral("&Выход"), QKeySequence::Quit, this, &QWidget::close);
    // The views by Ctrl+1..4 as well: the letters of the tabs' mnemonics are Cyrillic and need
    // the Russian layout.
    QMenu* views = menuBar()->addMenu(QStringLiteral("&Вид"));
    for (int i = 0; i < m_tabs->count(); ++i) {
        // tabText() returns a copy, so dropping the ampersand here leaves the tab's own mnemonic
        // alone.
        QAction* action = views->addAction(m_tabs->tabText(i).remove(u'&'), this, [this, i] {
            m_tabs->setCurrentIndex(i);
            m_tabs->currentWidget()->setFocus(Qt::ShortcutFocusReason);
        });
        // The digit keys have consecutive codes, so index 0 gives Ctrl+1 and index 3 gives Ctrl+4.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
    }
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->addAction(QStringLiteral("&О программе"), this, [this] {
        QMessageBox::about(this, QStringLiteral("О программе"),
                           QStringLiteral("kelto-results %1\nРезультаты тестов kelto: попытки, "
                                          "анализ вопросов, выгрузка в CSV и PDF.")
                               .arg(QApplication::applicationVersion()));
    });
}

// A folder is made absolute, so that later comparisons and dialogs don't depend on the working
// directory; a server place is kept as given. m_folder and the title change before the journal is
// opened, so they name the new place even when opening fails. The title is made first because it
// needs source, which is then moved into the journal.
bool ResultsWindow::openFolder(const QString& folder) {
    const bool server = journal::isServerPlace(folder);
    m_folder = server ? folder : QDir(folder).absolutePath();
    auto source = journal::sourceFor(m_folder);
    // A server by its description: the address as typed might hold what is no title's business.
    setWindowTitle(QStringLiteral("Результаты тестов — ") +
                   (server ? source->describe() : QDir::toNativeSeparators(m_folder)));
    QString error;
    const bool ok = m_journal.open(std::move(source), error);
    if (!ok) {
        showSummary(error);
        return false;
    }
    // Following and remembering come after a successful open, so a place that couldn't be read is
    // not remembered.
    m_journal.follow();
    rememberOpenedFolder(m_folder);
    showSummary();
    return true;
}

// Both models get the same moment, so the two tables agree on what time it is. The tick also picks
// up whatever journalChanged() has marked since the last one.
void ResultsWindow::tick() {
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    m_now->model()->setNow(now);
    m_attempts->model()->setNow(now);
    refreshLazyViews();
}

void ResultsWindow::journalChanged() {
    // The live tables have their rows already; the rest follows on the next second.
    showSummary();
    // Marking instead of refreshing joins a burst of updates into one rebuild: ten signals within
    // a second set the same three flags, and the next tick handles them once.
    m_lazyDirty = m_analysisDirty = m_learnerDirty = true;
}

// A flag is cleared before its view is refreshed, so a change that arrives during the refresh
// marks it again. Calling this with no flag set costs next to nothing, which lets the tick do so
// every second.
void ResultsWindow::refreshLazyViews() {
    if (m_lazyDirty) {
        m_lazyDirty = false;
        m_attempts->refreshChoices();
    }
    if (m_analysisDirty && m_tabs->currentWidget() == m_analysis) {
        m_analysisDirty = false;
        m_analysis->refresh();
    }
    if (m_learnerDirty && m_tabs->currentWidget() == m_learner) {
        m_learnerDirty = false;
        m_learner->refresh();
    }
}

// A problem is put in front of the summary, not in place of it, so the status line still says what
// the store holds. When the text is the same as before, the label is left untouched.
void ResultsWindow::showSummary(const QString& problem) {
    const QString text = problem.isEmpty() ? m_journal.store().summary()
                                           : problem + u' ' + m_journal.store().summary();
    if (m_status->text() == text)
        return;
    m_status->setText(text);
    // Named «Состояние» for the screen reader, which reads what it says as its description.
    m_status->setAccessibleDescription(text);
    QStringList tip;
    for (const journal::ReadWarning& w : m_journal.store().warnings())
        tip << w.text();
    m_status->setToolTip(tip.join(u'\n'));
}

// Returns an empty string when the user cancels, which the exports take as a reason to stop. A
// target directly in the journal folder brings a warning and the dialog again, until another
// folder is chosen or the dialog is cancelled.
QString ResultsWindow::askSaveFile(const QString& title, const QString& name,
                                   const QString& filter) {
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unknown or not exist on this computer; the dialog then starts in
    // the home folder.
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    for (;;) {
        const QString file = QFileDialog::getSaveFileName(this, title, start + u'/' + name, filter);
        if (file.isEmpty())
            return {};
        // The journal folder belongs to the learners' programs: this one only reads it.
        const QString dir = QFileInfo(file).absoluteDir().canonicalPath();
        // Canonical paths have links and ".." resolved, so the journal folder is recognised even
        // when it was reached by another route.
        if (!m_folder.isEmpty() && dir == QDir(m_folder).canonicalPath()) {
            QMessageBox::warning(this, title,
                                 QStringLiteral("В папку журнала программа не пишет. Выберите "
                                                "другую папку."));
            continue;
        }
        return file;
    }
}

namespace {

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failed export leaves
// an earlier file of that name as it was. A short write counts as a failure: the chain stops
// before commit() and the temporary file is dropped. The user is told here, so callers needn't
// look at the result.
bool saveBytes(QWidget* parent, const QString& file, const QByteArray& bytes) {
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    QMessageBox::warning(parent, QStringLiteral("Запись файла"),
                         QStringLiteral("Файл %1 нельзя записать: %2")
                             .arg(QDir::toNativeSeparators(file), out.errorString()));
    return false;
}

} // namespace

// Takes its rows from the attempts model, so the filters on that page decide what goes into the
// file.
void ResultsWindow::exportAttempts() {
    const QString file = askSaveFile(QStringLiteral("Попытки в CSV"), QStringLiteral("попытки.csv"),
                                     QStringLiteral("CSV (*.csv)"));
    if (!file.isEmpty())
        saveBytes(this, file, attemptsCsv(m_journal.store(), m_attempts->model()->rows()));
}

// Works on the whole store: the filters of the attempts page don't narrow this export.
void ResultsWindow::exportItems() {
    const QString file = askSaveFile(QStringLiteral("Анализ вопросов в CSV"),
                                     QStringLiteral("вопросы.csv"), QStringLiteral("CSV (*.csv)"));
    if (!file.isEmpty())
        saveBytes(this, file, itemsCsv(m_journal.store()));
}

void ResultsWindow::exportPdf() {
    const QString file = askSaveFile(QStringLiteral("Сводка в PDF"), QStringLiteral("сводка.pdf"),
                                     QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty())
        return;
    // The summary of the attempts as the table shows them: the filters choose the class.
    std::vector<std::uint32_t> rows = m_attempts->model()->rows();
    // rows is a copy, so sorting it by start time leaves the table's own order alone, and the
    // report doesn't depend on the column the user last sorted by.
    std::sort(rows.begin(), rows.end(), [&](std::uint32_t x, std::uint32_t y) {
        return m_journal.store().attempts()[x].start.utcSeconds <
               m_journal.store().attempts()[y].start.utcSeconds;
    });
    QString error;
    // The journal may have no source yet, in which case the report gets an empty description.
    const PdfSummary summary{m_journal.source() ? m_journal.source()->describe() : QString(),
                             m_journal.store().summary()};
    if (!writePdfReport(m_journal.store(), rows, summary, file, error))
        QMessageBox::warning(this, QStringLiteral("Сводка в PDF"), error);
}

void ResultsWindow::chooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Папка журнала"), m_folder.isEmpty() ? QDir::homePath() : m_folder);
    if (!folder.isEmpty())
        openFolder(folder);
}

// A new test folder affects the two views that were given the library. The analysis is marked and
// rebuilt at once if its tab is in front, or later when it is opened; the attempts page refreshes
// its lists right away. The learner view doesn't use the library and isn't marked. Cancelling the
// dialog leaves the library as it was.
void ResultsWindow::chooseTests() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Папка тестов"),
        m_library.folder().isEmpty() ? QDir::homePath() : m_library.folder());
    if (folder.isEmpty())
        return;
    m_library.scan(folder);
    m_analysisDirty = true;
    refreshLazyViews();
    m_attempts->refreshChoices();
}

} // namespace results
