// A full repaint of each painted control against what Qt would do for the same picture, both
// measured in the same run, alone and in turn; the ratios (ours / Qt's) are printed at the end.
// Every picture is drawn through its widget's paint event (QWidget::render).
//   bar:   the question window's 485 x 25 bar   vs a QProgressBar in the Windows style
//   gauge: the results window's 200 x 200 pie   vs a widget painting an antialiased drawPie
//   label: a shadowed heading                    vs two repaints of a QLabel with the same text
#include "controls/Look.h"
#include "controls/crGauge.h"
#include "controls/crLabel.h"
#include "controls/crprgbar.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace platform;

namespace {

// One picture to repaint, set up once: each scene's paint() is what a benchmark repeats.
struct BarScene {
    TcrProgressBar bar;
    QImage image{485, 25, QImage::Format_ARGB32_Premultiplied};
    BarScene() {
        bar.resize(485, 25);
        bar.setColor(clNavy);
        bar.setStep(2);
        bar.setBorderSize(2);
        bar.setPercent(50);
    }
    void paint() { bar.render(&image); }
};

struct QtBarScene {
    QProgressBar bar;
    QImage image{485, 25, QImage::Format_ARGB32_Premultiplied};
    QtBarScene() {
        bar.setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        bar.resize(485, 25);
        bar.setRange(0, 100);
        bar.setValue(50);
    }
    void paint() { bar.render(&image); }
};

struct GaugeScene {
    TcrGauge gauge;
    QImage image{200, 200, QImage::Format_ARGB32_Premultiplied};
    GaugeScene() {
        gauge.resize(200, 200);
        gauge.setKind(gkPie);
        gauge.setShowText(false);
        gauge.setBorderStyle(TGaugeBorderStyle::bsNone);
        gauge.setForeColor(clLime);
        gauge.setBackColor(clRed);
        gauge.setProgress(70);
    }
    void paint() { gauge.render(&image); }
};

// The same pie as Qt draws it, with its fill and ring.
class QtPie : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(clBtnFace));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(toQColor(clLime));
        painter.drawPie(QRectF(0.5, 0.5, 199, 199), 90 * 16, -252 * 16);
    }
};

struct QtPieScene {
    QtPie pie;
    QImage image{200, 200, QImage::Format_ARGB32_Premultiplied};
    QtPieScene() { pie.resize(200, 200); }
    void paint() { pie.render(&image); }
};

const QString Heading = QStringLiteral("Выбери тему:");

struct LabelScene {
    TcrLabel label;
    QImage image;
    LabelScene() {
        label.setLabelFont(makeFont(QStringLiteral("Courier New"), 19, true));
        label.setFontColor(clNavy);
        label.setTextStyle(tsShadow);
        label.setShadowColor(clGray);
        label.setShadowDepth(1);
        label.setCaption(Heading);
        image = QImage(label.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint() { label.render(&image); }
};

struct QtLabelTwiceScene {
    QLabel label{Heading};
    QImage image;
    QtLabelTwiceScene() {
        label.setFont(makeFont(QStringLiteral("Courier New"), 19, true));
        label.adjustSize();
        image = QImage(label.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint() {
        label.render(&image);
        label.render(&image);
    }
};

template <class Scene> void BM_Paint(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

// Ours and Qt's in turn within every iteration, so that a machine busy with other work slows
// both alike; the counter "ratio" is our time over Qt's.
template <class Ours, class Theirs> void BM_Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Ours ours;
    Theirs theirs;
    Clock::duration oursTime{};
    Clock::duration theirsTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours.paint();
        const auto t1 = Clock::now();
        theirs.paint();
        const auto t2 = Clock::now();
        oursTime += t1 - t0;
        theirsTime += t2 - t1;
        benchmark::DoNotOptimize(ours.image.constBits());
        benchmark::DoNotOptimize(theirs.image.constBits());
    }
    state.counters["ratio"] =
        double(oursTime.count()) / double(std::max<Clock::rep>(theirsTime.count(), 1));
}

BENCHMARK(BM_Paint<BarScene>)->Name("bar");
BENCHMARK(BM_Paint<QtBarScene>)->Name("QProgressBar");
BENCHMARK(BM_Paint<GaugeScene>)->Name("gauge");
BENCHMARK(BM_Paint<QtPieScene>)->Name("QPainter pie");
BENCHMARK(BM_Paint<LabelScene>)->Name("label");
BENCHMARK(BM_Paint<QtLabelTwiceScene>)->Name("QLabel twice");
BENCHMARK(BM_Ratio<BarScene, QtBarScene>)->Name("ratio bar/QProgressBar");
BENCHMARK(BM_Ratio<GaugeScene, QtPieScene>)->Name("ratio gauge/QPainter pie");
BENCHMARK(BM_Ratio<LabelScene, QtLabelTwiceScene>)->Name("ratio label/QLabel twice");

// Prints the paired ratios once more at the end (the median of the repetitions, if any).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("ratio");
            if (run.error_occurred || counter == run.counters.end())
                continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = counter->second.value;
            else if (run.run_type == Run::RT_Iteration)
                ratios[name] = counter->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, value] : medians)
            ratios[name] = value;
        for (const auto& [name, value] : ratios)
            std::printf("%-32s %.2f\n", name.c_str(), value);
    }

private:
    std::map<std::string, double> ratios;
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
