// Showing a picture, against baselines measured in the same run:
//  - a 200 x 200 bitmap through loadPicture, against QImage::load of the same file plus a scale
//    (goal: at most 1.5 times the baseline);
//  - a metafile through the kelto-metafile helper, against the start of an empty offscreen Qt
//    program (goal: at most the baseline). The empty program is this executable started with
//    --empty-gui or --empty-widgets.
// Prints each ratio after the table.

#include "graphics/Picture.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

QString g_dir;
QString g_self;

QByteArray bitmap200() {
    // 24-bit, 200 x 200, a colour gradient: every row different, as a drawn picture is.
    QImage image(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixel(x, y, qRgb(x, y, (x + y) / 2));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void copyExample(const char* name) {
    QFile::copy(QStringLiteral(KELTO_SOURCE_DIR "/examples/") + QLatin1String(name),
                g_dir + QLatin1Char('/') + QLatin1String(name));
}

void BM_QImageLoadAndScale(benchmark::State& state) {
    const QString path = g_dir + QStringLiteral("/bench.bmp");
    for (auto _ : state) {
        QImage image;
        image.load(path);
        benchmark::DoNotOptimize(
            image.scaled(200, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}
BENCHMARK(BM_QImageLoadAndScale);

void BM_LoadPictureBmp(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::loadPicture("bench.bmp", platform::kPictureSize, g_dir));
}
BENCHMARK(BM_LoadPictureBmp);

void startEmpty(benchmark::State& state, const char* which) {
    for (auto _ : state) {
        QProcess process;
        process.start(g_self, {QString::fromLatin1(which)});
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            state.SkipWithError("the empty program failed");
    }
}
void BM_EmptyGuiProgram(benchmark::State& state) {
    startEmpty(state, "--empty-gui");
}
void BM_EmptyWidgetsProgram(benchmark::State& state) {
    startEmpty(state, "--empty-widgets");
}
BENCHMARK(BM_EmptyGuiProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyWidgetsProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// The samples with text need the helper's font database; those of lines and fills do not.
void loadMetafile(benchmark::State& state, const char* name) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::loadPicture(name, platform::kPictureSize, g_dir));
}
BENCHMARK_CAPTURE(loadMetafile, WmfText, "treugolnik.wmf")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(loadMetafile, EmfText, "krug.emf")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(loadMetafile, WmfShapes, "kvadrat.wmf")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(loadMetafile, EmfShapes, "romb.emf")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Keeps every run's real time per iteration, by benchmark name, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

// With --benchmark_repetitions the medians are compared.
void printRatio(const RatioReporter& r, const std::string& what, const std::string& base,
                double goal) {
    const auto pick = [&](const std::string& name) {
        const auto median = r.seconds.find(name + "_median");
        return median != r.seconds.end() ? median : r.seconds.find(name);
    };
    const auto a = pick(what), b = pick(base);
    if (a == r.seconds.end() || b == r.seconds.end() || b->second <= 0)
        return;
    const double ratio = a->second / b->second;
    std::printf("ratio %-24s / %-24s = %.2f (goal <= %.2f) %s\n", what.c_str(), base.c_str(), ratio,
                goal, ratio <= goal ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    // The baseline programs: a Qt application started offscreen that does nothing.
    if (argc == 2 && std::strcmp(argv[1], "--empty-gui") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--empty-widgets") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return 0;
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The helper lives beside the program; in the build that is this executable's folder.
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    g_dir = dir.path();
    QFile file(g_dir + QStringLiteral("/bench.bmp"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bitmap200()) <= 0)
        return 1;
    file.close();
    copyExample("treugolnik.wmf");
    copyExample("krug.emf");
    copyExample("kvadrat.wmf");
    copyExample("romb.emf");

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "BM_LoadPictureBmp", "BM_QImageLoadAndScale", 1.5);
    for (const char* sample : {"WmfText", "EmfText", "WmfShapes", "EmfShapes"})
        for (const char* base :
             {"BM_EmptyGuiProgram/real_time", "BM_EmptyWidgetsProgram/real_time"})
            printRatio(reporter, std::string("loadMetafile/") + sample + "/real_time", base, 1.0);
    benchmark::Shutdown();
    return 0;
}
