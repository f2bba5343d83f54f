// A full repaint of each painted control against what Qt would do for the same picture, both
// measured in the same run; the ratios (ours / Qt's) are printed at the end.
//   bar:   the question window's 485 x 25 bar   vs a QProgressBar in the Windows style
//   gauge: the results window's 200 x 200 pie   vs an antialiased QPainter::drawPie plus its fill
//   label: a shadowed heading                    vs two repaints of a QLabel with the same text
#include "controls/crGauge.h"
#include "controls/crLabel.h"
#include "controls/crprgbar.h"
#include "platform/Look.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

using namespace platform;

namespace {

QImage& canvasImage(int w, int h) {
    static std::map<std::pair<int, int>, QImage> images;
    QImage& image = images[{w, h}];
    if (image.isNull())
        image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void BM_Bar(benchmark::State& state) {
    TcrProgressBar bar;
    bar.resize(485, 25);
    bar.setColor(clNavy);
    bar.setStep(2);
    bar.setBorderSize(2);
    bar.setPercent(50);
    QImage& image = canvasImage(485, 25);
    for (auto _ : state) {
        bar.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QtBar(benchmark::State& state) {
    QProgressBar bar;
    bar.setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    bar.resize(485, 25);
    bar.setRange(0, 100);
    bar.setValue(50);
    QImage& image = canvasImage(485, 25);
    for (auto _ : state) {
        bar.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Gauge(benchmark::State& state) {
    TcrGauge gauge;
    gauge.resize(200, 200);
    gauge.setKind(gkPie);
    gauge.setShowText(false);
    gauge.setBorderStyle(TGaugeBorderStyle::bsNone);
    gauge.setForeColor(clLime);
    gauge.setBackColor(clRed);
    gauge.setProgress(70);
    QImage& image = canvasImage(200, 200);
    for (auto _ : state) {
        QPainter painter(&image);
        gauge.paintGauge(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QtPie(benchmark::State& state) {
    QImage& image = canvasImage(200, 200);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 200, 200), toQColor(clBtnFace));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(toQColor(clLime));
        painter.drawPie(QRectF(0.5, 0.5, 199, 199), 90 * 16, -252 * 16);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

const QString Heading = QStringLiteral("Выбери тему:");

void BM_Label(benchmark::State& state) {
    TcrLabel label;
    label.setLabelFont(makeFont(QStringLiteral("Courier New"), 19, true));
    label.setFontColor(clNavy);
    label.setTextStyle(tsShadow);
    label.setShadowColor(clGray);
    label.setShadowDepth(1);
    label.setCaption(Heading);
    QImage& image = canvasImage(label.width(), label.height());
    for (auto _ : state) {
        label.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QtLabelTwice(benchmark::State& state) {
    QLabel label(Heading);
    label.setFont(makeFont(QStringLiteral("Courier New"), 19, true));
    label.adjustSize();
    QImage& image = canvasImage(label.width(), label.height());
    for (auto _ : state) {
        label.render(&image);
        label.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_Bar);
BENCHMARK(BM_QtBar);
BENCHMARK(BM_Gauge);
BENCHMARK(BM_QtPie);
BENCHMARK(BM_Label);
BENCHMARK(BM_QtLabelTwice);

// Keeps each benchmark's time per iteration, to print the ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark, else its single run.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
        for (const auto& [name, time] : medians)
            times[name] = time;
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        printRatio("bar   485x25  vs QProgressBar (Windows style)", "BM_Bar", "BM_QtBar");
        printRatio("gauge 200x200 vs antialiased drawPie + fill", "BM_Gauge", "BM_QtPie");
        printRatio("shadowed label vs two QLabel repaints", "BM_Label", "BM_QtLabelTwice");
    }

private:
    void printRatio(const char* what, const std::string& ours, const std::string& theirs) {
        if (!times.count(ours) || !times.count(theirs) || times[theirs] <= 0)
            return;
        std::printf("ratio %-48s %.2f\n", what, times[ours] / times[theirs]);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyLook(app);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
