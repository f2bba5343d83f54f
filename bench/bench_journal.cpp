// Continue to the next question with the results kept for the teacher against the same with
// them off, in the same run, through the real windows, headless: the journal's records are made
// on the user-interface thread, their spool appends, fsyncs and sending run on the journal's own
// threads. The goal is at most 1.05x. Also the user-interface thread's longest stall: the
// longest single Continue, with the journal on and off.
//
// The journal folder and the spool lie under BENCH_JOURNAL_DIR (a temporary folder by default;
// give a folder on a network mount or a USB stick to measure there).

#include "app/ResultsJournal.h"
#include "controls/BitBtn.h"
#include "forms/TestRun.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/main.h"
#include "journal/Journal.h"

#include "WindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace windowbench;

namespace {

int g_errors = 0;
// The learner's thought between two Continues, the same with the journal on and off.
constexpr unsigned long kThinkMs = 60;
// The longest single Continue of all the runs, journal off and on, in nanoseconds.
qint64 g_longest[2] = {0, 0};
std::unique_ptr<ResultsJournal> g_journal;

void writeFolder(const QString& dir) {
    writeLines(dir + QStringLiteral("/zamer.klt"),
               tenQuestions(QStringLiteral("Замер"), QStringLiteral("default.bmp")));
    writeLines(dir + QStringLiteral("/kelto.ref"), {QStringLiteral("Справка")});
    QImage picture(32, 32, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    picture.save(dir + QStringLiteral("/default.bmp"), "BMP");
}

// A question on screen with an option marked, a new test started when the last is done.
void readyForContinue() {
    if (!Form2->isVisible()) {
        backToMenu();
        Form1->BitBtn1->click();
        QCoreApplication::processEvents();
    }
    Form2->RadioButton1->click();
}

void continueLoop(benchmark::State& state, bool journalOn) {
    Run->setEvents(journalOn ? g_journal.get() : nullptr, false);
    backToMenu();
    qint64 longest = 0;
    QElapsedTimer one;
    for (auto _ : state) {
        state.PauseTiming();
        // A learner takes seconds over a question, and the journal is done with the last record
        // well before: each Continue starts with the journal idle, as in a lesson, after the same
        // pause with the journal on and off. (The journal's threads still work during the
        // Continue, on the record that this one makes.)
        QThread::msleep(kThinkMs);
        if (journalOn && !g_journal->journal().waitDelivered(std::chrono::seconds(10)))
            state.SkipWithError("the journal did not catch up");
        readyForContinue();
        // What came due meanwhile (the clock's tick, a repaint) is done before the measure, for
        // the journal's runs and the others alike.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        one.start();
        Form2->BitBtn1->click();
        QCoreApplication::processEvents();
        longest = std::max(longest, one.nsecsElapsed());
    }
    g_longest[journalOn] = std::max(g_longest[journalOn], longest);
    Run->setEvents(nullptr, false);
}

void BM_ContinueJournalOff(benchmark::State& state) {
    continueLoop(state, false);
}
void BM_ContinueJournalOn(benchmark::State& state) {
    continueLoop(state, true);
}
// What a Continue with the journal on adds on the user-interface thread: one answer's record
// made and queued (its time of day, its JSON line, the queue), nothing more.
void BM_AnswerRecordQueued(benchmark::State& state) {
    RunAnswer answer{3, 7, 2, 4, false, 12.5};
    for (auto _ : state)
        g_journal->answered(answer);
    g_journal->journal().waitSpooled(std::chrono::seconds(30));
}
BENCHMARK(BM_AnswerRecordQueued)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Alternated in rounds, so that a slow moment of the machine falls on both alike; the ratio is
// that of the medians of the rounds.
constexpr int kRounds = 7;
const bool g_registered = [] {
    for (int round = 1; round <= kRounds; ++round) {
        benchmark::RegisterBenchmark(("off/" + std::to_string(round)).c_str(),
                                     BM_ContinueJournalOff)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(100);
        benchmark::RegisterBenchmark(("on/" + std::to_string(round)).c_str(), BM_ContinueJournalOn)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(100);
    }
    return true;
}();

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    headlessUnlessAsked();
    QApplication app(argc, argv);
    const QString base = qEnvironmentVariable("BENCH_JOURNAL_DIR");
    QTemporaryDir work(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_journal-XXXXXX")
                                      : base + QStringLiteral("/bench_journal-XXXXXX"));
    const QString tests = work.path() + QStringLiteral("/tests");
    QDir().mkpath(tests);
    // The spool under the work folder too, not in the user's home.
    qputenv("XDG_STATE_HOME", QFile::encodeName(work.path() + QStringLiteral("/state")));
    QMap<QString, QString> options{
        {QStringLiteral("journal/folder"), work.path() + QStringLiteral("/results")}};
    g_journal = ResultsJournal::open(platform::Settings::load(tests, options));
    startWindows(app, tests, writeFolder, g_errors);
    Form1->ListBox1->setCurrentRow(0);
    // Presses "Ok" whenever the feedback dialog is up, from inside its modal wait.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (Form4->isVisible())
            Form4->BitBtn1->click();
    });
    closer.start();

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Names carry the round and the run's options ("on/3/min_time:0.500").
    const auto rounds = [&](const std::string& name) {
        std::vector<double> times;
        for (const auto& [run, time] : reporter.times)
            if (run.substr(0, run.find('/')) == name)
                times.push_back(time);
        return times;
    };
    const double off = median(rounds("off"));
    const double on = median(rounds("on"));
    if (off > 0)
        std::printf("continue with the journal on / off: %.3fx (goal <= 1.05x; medians of %d "
                    "rounds, %.0f us on, %.0f us off)\n",
                    on / off, kRounds, on, off);
    std::printf("longest single continue (the user-interface thread's longest stall): "
                "%.0f us on, %.0f us off\n",
                double(g_longest[1]) / 1000.0, double(g_longest[0]) / 1000.0);
    const bool delivered = g_journal->journal().waitDelivered(std::chrono::seconds(30));
    const auto state = g_journal->journal().states().front();
    std::printf("records still waiting after the run: %d%s\n", state.waiting,
                delivered ? "" : " (the journal did not catch up within 30 s)");
    std::printf("error boxes during the run: %d\n", g_errors);
    destroyForms();
    g_journal.reset();
    return 0;
}
