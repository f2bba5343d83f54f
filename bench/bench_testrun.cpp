// A test run through the real windows, headless.
//  - From "Продолжить" in the menu to the first question painted (a question with a BMP
//    picture), against a bare switch between two prebuilt empty windows of the same sizes,
//    measured in the same run; the goal is at most 2x.
//  - A hundred ten-question tests driven through the handlers one after another; the resident
//    memory may grow by less than 1 MB.

#include "controls/BitBtn.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "forms/Startup.h"
#include "forms/TestRun.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/main.h"
#include "graphics/Picture.h"
#include "platform/Cp1251.h"

#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

using namespace windowbench;

namespace {

int g_errors = 0;

// Ten questions, each with the same bitmap, so that whichever comes first has a picture.
void writeFolder(const QString& dir) {
    writeLines(dir + QStringLiteral("/zamer.klt"),
               tenQuestions(QStringLiteral("Замер"), QStringLiteral("kartinka.bmp")));
    writeLines(dir + QStringLiteral("/kelto.ref"), {QStringLiteral("Справка")});

    QImage picture(320, 240, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
    picture.save(dir + QStringLiteral("/kartinka.bmp"), "BMP");
    picture.scaled(32, 32).save(dir + QStringLiteral("/default.bmp"), "BMP");
}

// Lets the window's first paint happen: the expose after the show paints it once.
void paintNow(QWidget*) {
    QCoreApplication::processEvents();
}

void BM_ContinueToFirstQuestion(benchmark::State& state) {
    backToMenu();
    for (auto _ : state) {
        Form1->BitBtn1->click();
        paintNow(Form2);
        state.PauseTiming();
        backToMenu();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ContinueToFirstQuestion)->Unit(benchmark::kMicrosecond);

void BM_BareWindowSwitch(benchmark::State& state) {
    QWidget menu;
    menu.setFixedSize(573, 221);
    QWidget question;
    question.setFixedSize(609, 382);
    menu.show();
    paintNow(&menu);
    for (auto _ : state) {
        menu.hide();
        question.show();
        paintNow(&question);
        state.PauseTiming();
        question.hide();
        menu.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareWindowSwitch)->Unit(benchmark::kMicrosecond);

// The same two windows of the program, already built and filled: only the switch and the
// paint, no loading. Shows how much of a start is the painting of a full window.
void BM_PrebuiltFormsSwitch(benchmark::State& state) {
    backToMenu();
    Form1->BitBtn1->click();
    paintNow(Form2);
    Form2->setTimer1Enabled(false);
    for (auto _ : state) {
        Form1->hide();
        Form2->show();
        paintNow(Form2);
        state.PauseTiming();
        Form2->hide();
        Form1->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    backToMenu();
}
BENCHMARK(BM_PrebuiltFormsSwitch)->Unit(benchmark::kMicrosecond);

// The question alone on the visible window: text, picture, captions (no paint).
void BM_ShowQuestion(benchmark::State& state) {
    backToMenu();
    Form1->BitBtn1->click();
    Form2->setTimer1Enabled(false);
    for (auto _ : state)
        Form2->ShowQuestion(1);
    backToMenu();
}
BENCHMARK(BM_ShowQuestion)->Unit(benchmark::kMicrosecond);

// The first half of the menu's Continue: the file read and parsed into the store.
void BM_LoadTest(benchmark::State& state) {
    backToMenu();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Run->LoadTest());
        state.PauseTiming();
        backToMenu();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadTest)->Unit(benchmark::kMicrosecond);

// The review row's reset at a test start, after a test whose answers were all right.
void BM_ResetReviewRow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 1; n <= 10; ++n)
            Form3->reviewButton(n)->setKind(platform::TBitBtnKind::bkYes);
        state.ResumeTiming();
        Form3->resetReviewRow();
    }
}
BENCHMARK(BM_ResetReviewRow)->Unit(benchmark::kMicrosecond);

// The picture alone: read, decode, stretch to 200 x 200.
void BM_LoadBitmapPicture(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::loadPicture("kartinka.bmp"));
}
BENCHMARK(BM_LoadBitmapPicture)->Unit(benchmark::kMicrosecond);

long residentKilobytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One whole test: every question answered with option 1, each dialog closed by its "Ok".
void takeWholeTest() {
    Form1->BitBtn1->click();
    while (Form2->isVisible()) {
        Form2->RadioButton1->click();
        Form2->BitBtn1->click();
    }
    Form3->BitBtn1->click();
}

void BM_HundredTestsMemory(benchmark::State& state) {
    backToMenu();
    // Presses "Ok" whenever the dialog is up, from inside its modal wait.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (Form4->isVisible())
            Form4->BitBtn1->click();
    });
    closer.start();
    for (auto _ : state) {
        takeWholeTest(); // warms the caches, fonts and glyphs first
        const long before = residentKilobytes();
        for (int i = 0; i < 100; ++i)
            takeWholeTest();
        QCoreApplication::processEvents();
        const long after = residentKilobytes();
        state.counters["rss_before_kB"] = double(before);
        state.counters["rss_growth_kB"] = double(after - before);
    }
}
BENCHMARK(BM_HundredTestsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    headlessUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    startWindows(app, folder.path(), writeFolder, g_errors);
    Form1->ListBox1->setCurrentRow(0);

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double start = reporter.times["BM_ContinueToFirstQuestion"];
    const double bare = reporter.times["BM_BareWindowSwitch"];
    const double prebuilt = reporter.times["BM_PrebuiltFormsSwitch"];
    if (bare > 0)
        std::printf("continue to first question / bare window switch: %.2fx (goal <= 2x)\n",
                    start / bare);
    if (prebuilt > 0)
        std::printf("continue to first question / switch of the prebuilt filled windows: %.2fx\n",
                    start / prebuilt);
    if (reporter.counters.count("rss_growth_kB"))
        std::printf("memory growth over 100 ten-question tests: %.0f kB (goal < 1024 kB)\n",
                    reporter.counters["rss_growth_kB"]);
    std::printf("error boxes during the run: %d\n", g_errors);
    destroyForms();
    return 0;
}
