#pragma once
// The main window of kelto-results, «Результаты тестов»: the four views over one journal, the
// exports, and the status line that says what was read and what was skipped. A thin layer:
// every figure comes from the core library.

#include "journal/LiveJournal.h"
#include "results/core/TestLibrary.h"

#include <QMainWindow>

class QLabel;
class QTabWidget;
class QTimer;

namespace results {

class AnalysisPage;
class AttemptsPage;
class LearnerPage;
class NowPage;

class ResultsWindow : public QMainWindow {
    Q_OBJECT
public:
    ResultsWindow(journal::LiveJournal& journal, TestLibrary& library, QWidget* parent = nullptr);

    // Reads the folder and follows it. false, with the reason in the status line, when it cannot
    // be read.
    bool openFolder(const QString& folder);
    QString folder() const { return m_folder; }

    NowPage* nowPage() const { return m_now; }
    AttemptsPage* attemptsPage() const { return m_attempts; }
    AnalysisPage* analysisPage() const { return m_analysis; }
    LearnerPage* learnerPage() const { return m_learner; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    void buildMenus();
    void tick();
    void journalChanged();
    void refreshLazyViews();
    void showSummary(const QString& problem = {});
    QString askSaveFile(const QString& title, const QString& name, const QString& filter);
    void exportAttempts();
    void exportItems();
    void exportPdf();
    void chooseFolder();
    void chooseTests();

    journal::LiveJournal& m_journal;
    TestLibrary& m_library;
    QString m_folder;
    QTabWidget* m_tabs;
    NowPage* m_now;
    AttemptsPage* m_attempts;
    AnalysisPage* m_analysis;
    LearnerPage* m_learner;
    QLabel* m_status;
    QTimer* m_clock;
    bool m_lazyDirty = false;     // the filters' lists
    bool m_analysisDirty = false; // «Анализ теста», made again when it is shown
    bool m_learnerDirty = false;  // «Ученик», the same
};

} // namespace results
