// Drawing the metafile corpus (tests/metafiles/generated) with the helper's decoders, in-process,
// at the question's 200 x 200: one benchmark per file. The figure that counts is the median over
// the files of the time to draw one picture, printed after the table against a baseline drawn in
// the same run (a painter filling and stroking 200 ellipses at the same size), so that a loaded
// machine moves both alike. The ratio is compared between two builds of the player.

#include "metafile/MetafileRender.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr QSize kBox(200, 200);

void BM_PainterBaseline(benchmark::State& state) {
    for (auto _ : state) {
        QImage image(kBox, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::darkBlue, 1.5));
        painter.setBrush(Qt::yellow);
        for (int i = 0; i < 200; ++i)
            painter.drawEllipse(QRectF(i % 150, (i * 7) % 150, 50, 40));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void drawFile(benchmark::State& state, QByteArray bytes, bool wmf) {
    for (auto _ : state) {
        const QImage image =
            wmf ? metafile::renderWmf(bytes, kBox) : metafile::renderEmf(bytes, kBox);
        benchmark::DoNotOptimize(image.constBits());
    }
}

class MedianReporter : public benchmark::ConsoleReporter {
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated");
    benchmark::RegisterBenchmark("BM_PainterBaseline", BM_PainterBaseline)
        ->Unit(benchmark::kMillisecond);
    std::vector<std::string> files;
    for (const QString& name : QDir(dir).entryList(
             {QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files, QDir::Name)) {
        QFile file(dir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const std::string benchName = "draw/" + name.toStdString();
        benchmark::RegisterBenchmark(benchName.c_str(), drawFile, file.readAll(),
                                     name.endsWith(QLatin1String(".wmf")))
            ->Unit(benchmark::kMillisecond);
        files.push_back(benchName);
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<double> times;
    for (const std::string& name : files)
        if (const auto it = reporter.seconds.find(name); it != reporter.seconds.end())
            times.push_back(it->second);
    const auto base = reporter.seconds.find("BM_PainterBaseline");
    if (times.empty() || base == reporter.seconds.end() || base->second <= 0)
        return 0;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("median picture %.3f ms over %zu files, baseline %.3f ms, ratio %.3f\n",
                median * 1e3, times.size(), base->second * 1e3, median / base->second);
    benchmark::Shutdown();
    return 0;
}
