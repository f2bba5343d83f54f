// A question with a metafile picture against the same question with the same picture as a BMP,
// headless, both measured in the same run, for the sample circle with text (examples/krug.emf)
// and the heaviest real-world files of the corpus (tests/metafiles/generated: LibreOffice's
// gradients and fonts, the raster operations). The BMP twin is the metafile's own drawing at
// the question's size, as a teacher would save it. Two moments of a test are timed:
//  - the first question: from "Продолжить" in the menu to the question painted, the test
//    selected in the menu as long before as a learner at least takes to reach the button;
//  - the next questions: from "Ok" in the feedback dialog to the next question painted, the
//    question before read for as long as a learner at least takes.
// The waits of the learner are not timed. The goal is at most 1.1x the BMP twin for every file
// and both moments. The program keeps a metafile helper started ahead of need and draws the
// picture of the question to come while the learner is on the one before. For contrast, the
// sample with a helper started for the picture (nothing kept ready, nothing drawn ahead).
//
// The repetitions of all benchmarks are interleaved at random, so that a machine whose load
// changes moves a file and its twin alike; pass --benchmark_filter=NAME to measure some files.
// Each time is the median of every single question timed (repetitions x iterations of them),
// not of the repetitions' means: a question of a few milliseconds that the machine delays once
// moved the mean of its five by a tenth or more. The questions are timed in pairs, the metafile
// and its twin one right after the other, and the ratio is the median of the pairs' ratios: on
// a loaded machine a question either runs through or waits a time slice for its core, and the
// median of each side on its own fell on either of the two.

#include "controls/BitBtn.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "forms/Startup.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/main.h"
#include "graphics/MetafileClient.h"
#include "platform/Cp1251.h"
#include "quiz/TestState.h"

#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace windowbench;

namespace {

int g_errors = 0;
// Every question timed, in milliseconds, by moment and picture; and the ratios of the pairs of
// each metafile (the metafile's question over its twin's, timed one after the other).
std::map<std::string, std::vector<double>> g_samples;
std::map<std::string, std::vector<double>> g_ratios;
// Long enough for a helper started after the last picture to have made its fonts ready and
// drawn the next one; a learner takes seconds.
constexpr int kLearnerPauseMs = 400;

// The sample, then the corpus's heaviest files: the largest and the slowest to draw.
const QStringList kMetafiles{
    QStringLiteral(KELTO_SOURCE_DIR "/examples/krug.emf"),
    QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated/lo-gradient-radial.wmf"),
    QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated/lo-gradient-linear.wmf"),
    QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated/lo-gradient-linear.emf"),
    QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated/lo-gradient-radial.emf"),
    QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated/lo-text-fonts.emf"),
    QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated/gdi-rop3-blits.emf"),
};

QString titleOf(const QString& picture) {
    return QStringLiteral("Замер ") + picture;
}

// The twin of each metafile its own, also where a WMF and an EMF share a name.
QString twinOf(const QString& metafile) {
    const QFileInfo info(metafile);
    return info.completeBaseName() + QLatin1Char('-') + info.suffix() + QStringLiteral(".bmp");
}

// Each metafile and its twin, with a test of ten questions for each. The twin is drawn by the
// helper now, before any helper is kept ready.
void writeFolder(const QString& dir) {
    writeLines(dir + QStringLiteral("/kelto.ref"), {QStringLiteral("Справка")});
    QImage fallback(32, 32, QImage::Format_RGB888);
    fallback.fill(Qt::white);
    fallback.save(dir + QStringLiteral("/default.bmp"), "BMP");
    for (const QString& source : kMetafiles) {
        const QString name = QFileInfo(source).fileName();
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly) || !QFile::copy(source, dir + QLatin1Char('/') + name))
            continue;
        const QImage drawn = platform::renderMetafile(
            file.readAll(), QFileInfo(source).suffix().toLatin1(), QSize(200, 200));
        QImage twin(200, 200, QImage::Format_RGB32);
        twin.fill(Qt::white);
        QPainter(&twin).drawImage(0, 0, drawn);
        twin.save(dir + QLatin1Char('/') + twinOf(name), "BMP");
        writeLines(dir + QStringLiteral("/") + name + QStringLiteral(".klt"),
                   tenQuestions(titleOf(name), name));
        writeLines(dir + QStringLiteral("/") + twinOf(name) + QStringLiteral(".klt"),
                   tenQuestions(titleOf(twinOf(name)), twinOf(name)));
    }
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

// The test chosen in the menu and started, as a learner does it: the list, a pause, the button.
void startTest(const QString& title) {
    backToMenu();
    chooseTest(title);
    learnerPause();
    Form1->BitBtn1->click();
    paintNow();
}

std::string benchName(const char* moment, const QString& picture) {
    return std::string(moment) + "/" + picture.toStdString();
}

// The first question of the test with picture, in milliseconds.
double firstQuestionMs(benchmark::State& state, const QString& picture) {
    state.PauseTiming();
    backToMenu();
    chooseTest(titleOf(picture));
    learnerPause();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    Form1->BitBtn1->click();
    paintNow();
    return double(clock.nsecsElapsed()) / 1e6;
}

// One answer: option 1 marked, "Продолжить", and the feedback dialog's "Ok" pressed from the
// dialog's loop; the time from that press to the next question painted.
double nextQuestionSeconds() {
    QElapsedTimer clock;
    QTimer ok;
    ok.setInterval(0);
    QObject::connect(&ok, &QTimer::timeout, [&] {
        if (!Form4->isVisible() || clock.isValid())
            return;
        clock.start();
        Form4->BitBtn1->click();
    });
    ok.start();
    Form2->option(1)->click();
    Form2->BitBtn1->click();
    paintNow();
    return clock.isValid() ? double(clock.nsecsElapsed()) / 1e9 : 0.0;
}

// The next question of the test with picture, in milliseconds: the test started (the other
// side's test stood in the window), its first question read, one answer.
double nextQuestionMs(benchmark::State& state, const QString& picture) {
    state.PauseTiming();
    startTest(titleOf(picture));
    learnerPause();
    state.ResumeTiming();
    return nextQuestionSeconds() * 1e3;
}

// Each iteration times the moment once with the metafile and once with its twin, one right
// after the other, the side that goes first taking turns: a pair meets the same load, and the
// ratio of a pair says what the picture costs where the machine moves both.
template <double (*Moment)(benchmark::State&, const QString&)>
void pairs(benchmark::State& state, const char* moment, const QString& metafile) {
    const int errorsBefore = g_errors;
    const QString twin = twinOf(metafile);
    std::vector<double> mine;
    std::vector<double> twins;
    bool metafileFirst = true;
    for (auto _ : state) {
        for (const bool metafileNow : {metafileFirst, !metafileFirst}) {
            const double ms = Moment(state, metafileNow ? metafile : twin);
            (metafileNow ? mine : twins).push_back(ms);
        }
        metafileFirst = !metafileFirst;
        state.SetIterationTime((mine.back() + twins.back()) / 1e3);
    }
    if (g_errors != errorsBefore) {
        state.SkipWithError("an error box was shown: the picture was not drawn");
        return;
    }
    std::vector<double>& kept = g_samples[benchName(moment, metafile)];
    std::vector<double>& keptTwins = g_samples[benchName(moment, twin)];
    std::vector<double>& ratios = g_ratios[benchName(moment, metafile)];
    for (size_t i = 0; i < mine.size(); ++i) {
        kept.push_back(mine[i]);
        keptTwins.push_back(twins[i]);
        ratios.push_back(mine[i] / twins[i]);
    }
}

void firstQuestions(benchmark::State& state, const QString& metafile) {
    pairs<firstQuestionMs>(state, "first", metafile);
}

void nextQuestions(benchmark::State& state, const QString& metafile) {
    pairs<nextQuestionMs>(state, "next", metafile);
}

constexpr int kIterations = 5;
constexpr int kRepetitions = 5;

void registerPair(const QString& metafile) {
    benchmark::RegisterBenchmark(benchName("first", metafile).c_str(), firstQuestions, metafile)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kIterations)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(benchName("next", metafile).c_str(), nextQuestions, metafile)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kIterations)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The sample with a helper started for each picture: before any is kept ready.
double sampleWithHelperStartedForIt() {
    std::vector<double> times;
    for (int i = 0; i < kIterations; ++i) {
        backToMenu();
        chooseTest(titleOf(QStringLiteral("krug.emf")));
        learnerPause();
        QElapsedTimer clock;
        clock.start();
        Form1->BitBtn1->click();
        paintNow();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv) {
    headlessUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    startWindows(app, folder.path(), writeFolder, g_errors);

    // Interleaved unless asked otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* arg) {
            return std::string(arg).rfind("--benchmark_enable_random_interleaving", 0) == 0;
        }))
        args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    const double onDemand = sampleWithHelperStartedForIt();
    platform::prepareMetafileHelper();
    for (const QString& metafile : kMetafiles)
        registerPair(QFileInfo(metafile).fileName());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto medianOf = [](const std::map<std::string, std::vector<double>>& all,
                             const std::string& name) {
        const auto found = all.find(name);
        return found == all.end() ? 0.0 : median(found->second);
    };
    const auto time = [&](const std::string& name) { return medianOf(g_samples, name); };
    const auto ratio = [&](const std::string& name) { return medianOf(g_ratios, name); };
    std::printf("\nmetafile question / the same question with the BMP twin (medians of %d "
                "questions each; the ratio the median of the %d pairs' ratios; goal <= 1.1x)\n",
                kRepetitions * kIterations, kRepetitions * kIterations);
    std::printf("%-26s %9s %9s %7s   %9s %9s %7s\n", "picture", "first ms", "BMP ms", "ratio",
                "next ms", "BMP ms", "ratio");
    bool met = true;
    bool measured = false;
    for (const QString& path : kMetafiles) {
        const QString name = QFileInfo(path).fileName();
        const double first = time(benchName("first", name));
        const double firstBmp = time(benchName("first", twinOf(name)));
        const double next = time(benchName("next", name));
        const double nextBmp = time(benchName("next", twinOf(name)));
        const double firstRatio = ratio(benchName("first", name));
        const double nextRatio = ratio(benchName("next", name));
        if (firstRatio <= 0 || nextRatio <= 0)
            continue;
        measured = true;
        met = met && firstRatio <= 1.1 && nextRatio <= 1.1;
        std::printf("%-26s %9.2f %9.2f %6.2fx   %9.2f %9.2f %6.2fx\n", qPrintable(name), first,
                    firstBmp, firstRatio, next, nextBmp, nextRatio);
    }
    if (measured)
        std::printf("goal %s\n", met ? "met" : "NOT MET");
    const double sampleBmp = time(benchName("first", twinOf(QStringLiteral("krug.emf"))));
    if (onDemand > 0 && sampleBmp > 0)
        std::printf("krug.emf with a helper started for the picture / BMP (first question): "
                    "%.2fx\n",
                    onDemand / sampleBmp);
    std::printf("error boxes during the run: %d\n", g_errors);
    destroyForms();
    return 0;
}
