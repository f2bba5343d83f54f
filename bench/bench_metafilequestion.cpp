// From "Продолжить" in the menu to the first question painted, headless, for a test whose
// pictures are an EMF with text (examples/krug.emf) against the same test with a BMP, measured
// in the same run; the goal is at most 1.5x. The metafile goes through the helper that the
// program keeps started ahead of need, as it does once the menu has been painted; between two
// runs the benchmark waits as long as a learner at least would before the next question (the
// wait is not timed). For contrast, the same EMF with a helper started for the picture.

#include "controls/BitBtn.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "forms/Startup.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/main.h"
#include "platform/Cp1251.h"
#include "platform/MetafileClient.h"

#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace windowbench;

namespace {

int g_errors = 0;
// Long enough for a helper started after the last picture to have made its fonts ready.
constexpr int kLearnerPauseMs = 400;

void writeTest(const QString& path, const QString& title, const QString& picture) {
    writeLines(path, tenQuestions(title, picture));
}

void writeFolder(const QString& dir) {
    writeTest(dir + QStringLiteral("/bmp.klt"), QStringLiteral("Замер BMP"),
              QStringLiteral("kartinka.bmp"));
    writeTest(dir + QStringLiteral("/emf.klt"), QStringLiteral("Замер EMF"),
              QStringLiteral("krug.emf"));
    writeLines(dir + QStringLiteral("/kelto.ref"), {QStringLiteral("Справка")});
    // The bitmap: the EMF's own picture at the question's size, as a teacher would save it.
    QImage picture(QStringLiteral(KELTO_SOURCE_DIR "/examples/reka.bmp"));
    if (picture.isNull()) {
        picture = QImage(200, 200, QImage::Format_RGB888);
        picture.fill(Qt::white);
    }
    picture.save(dir + QStringLiteral("/kartinka.bmp"), "BMP");
    picture.scaled(32, 32).save(dir + QStringLiteral("/default.bmp"), "BMP");
    QFile::copy(QStringLiteral(KELTO_SOURCE_DIR "/examples/krug.emf"),
                dir + QStringLiteral("/krug.emf"));
}

void paintNow() {
    QCoreApplication::processEvents();
}

void chooseTest(const QString& title) {
    const QList<QListWidgetItem*> found = Form1->ListBox1->findItems(title, Qt::MatchExactly);
    if (!found.isEmpty())
        Form1->ListBox1->setCurrentItem(found.first());
}

void learnerPause() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kLearnerPauseMs) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

void continueToQuestion(benchmark::State& state, const QString& title) {
    backToMenu();
    chooseTest(title);
    const int errorsBefore = g_errors;
    for (auto _ : state) {
        Form1->BitBtn1->click();
        paintNow();
        state.PauseTiming();
        backToMenu();
        chooseTest(title);
        learnerPause();
        state.ResumeTiming();
    }
    if (g_errors != errorsBefore)
        state.SkipWithError("an error box was shown: the picture was not drawn");
}

// Registered first: it runs before any helper is kept ready.
void BM_EmfQuestionHelperStartedForIt(benchmark::State& state) {
    continueToQuestion(state, QStringLiteral("Замер EMF"));
}
BENCHMARK(BM_EmfQuestionHelperStartedForIt)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BmpQuestion(benchmark::State& state) {
    platform::prepareMetafileHelper();
    continueToQuestion(state, QStringLiteral("Замер BMP"));
}
// Medians of repetitions: the helper is another process, and a busy machine delays it now and
// then.
BENCHMARK(BM_BmpQuestion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_EmfQuestion(benchmark::State& state) {
    platform::prepareMetafileHelper();
    continueToQuestion(state, QStringLiteral("Замер EMF"));
}
BENCHMARK(BM_EmfQuestion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    headlessUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    startWindows(app, folder.path(), writeFolder, g_errors);

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto time = [&](const char* name) {
        const auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second;
    };
    const double bmp = time("BM_BmpQuestion/iterations:10/repeats:7_median");
    const double emf = time("BM_EmfQuestion/iterations:10/repeats:7_median");
    const double onDemand = time("BM_EmfQuestionHelperStartedForIt/iterations:10");
    if (bmp > 0 && emf > 0)
        std::printf("continue to an EMF question / to a BMP question (medians): %.2fx "
                    "(goal <= 1.5x) %s\n",
                    emf / bmp, emf / bmp <= 1.5 ? "met" : "NOT MET");
    if (bmp > 0 && onDemand > 0)
        std::printf("the same EMF, helper started for the picture / BMP: %.2fx\n", onDemand / bmp);
    std::printf("error boxes during the run: %d\n", g_errors);
    destroyForms();
    return 0;
}
