// The block progress bar: its defaults, the clamping of every write, the picture read back
// pixel by pixel, and repaints only on a real change.
#include "controls/crprgbar.h"
#include "platform/Look.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

using namespace platform;

namespace {

QImage render(TcrProgressBar& bar) {
    QImage image(bar.width(), bar.height(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // shows any pixel that the bar leaves unpainted
    QPainter painter(&image);
    bar.paintBar(painter);
    return image;
}

bool is(const QImage& image, int x, int y, TColor color) {
    return image.pixel(x, y) == toQColor(color).rgb();
}

// The question window's bar.
void configureAsQuestionBar(TcrProgressBar& bar) {
    bar.resize(485, 25);
    bar.setColor(clNavy);
    bar.setStep(2);
    bar.setBorderSize(2);
}

void write(TcrProgressBar& bar, const QString& property, int value) {
    if (property == "Orientation")
        bar.setOrientation(TOrientation(value));
    else if (property == "Percent")
        bar.setPercent(value);
    else if (property == "Color")
        bar.setColor(TColor(value));
    else if (property == "Step")
        bar.setStep(value);
    else if (property == "BorderSize")
        bar.setBorderSize(value);
    else
        QFAIL("unknown property");
}

int read(const TcrProgressBar& bar, const QString& property) {
    if (property == "Orientation")
        return bar.orientation();
    if (property == "Percent")
        return bar.percent();
    if (property == "Color")
        return bar.color();
    if (property == "Step")
        return bar.step();
    return bar.borderSize();
}

// A block column (or row) at `offset` from the start of the fill is drawn when it lies inside
// the fill and is not the gap that follows each block of `step`.
bool blockDrawn(int offset, int fill, int step) {
    if (offset < 0 || offset >= fill)
        return false;
    return step == 0 || offset % (step + 1) < step;
}

} // namespace

class TestProgressBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyLook(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void constructorDefaults();
    void writesAreClamped_data();
    void writesAreClamped();
    void horizontalBlocks_data();
    void horizontalBlocks();
    void sunkenFrame();
    void verticalGrowsFromBottom_data();
    void verticalGrowsFromBottom();
    void tooSmallForMarginDrawsNoBlocks();
    void paintLowersBorderSizeForGood();
    void repaintsOnlyOnRealChange_data();
    void repaintsOnlyOnRealChange();
};

void TestProgressBar::constructorDefaults() {
    TcrProgressBar bar;
    QCOMPARE(bar.size(), QSize(200, 20));
    QVERIFY(bar.testAttribute(Qt::WA_OpaquePaintEvent));
    QCOMPARE(bar.orientation(), orHorizontal);
    QCOMPARE(bar.percent(), 0);
    QCOMPARE(bar.color(), clBlack);
    QCOMPARE(bar.step(), 1);
    QCOMPARE(bar.borderSize(), 1);
}

void TestProgressBar::writesAreClamped_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("stored");

    const QSize question(485, 25);
    QTest::newRow("percent in range") << question << "Percent" << 66 << 66;
    QTest::newRow("percent above 100") << question << "Percent" << 150 << 100;
    QTest::newRow("percent below 0") << question << "Percent" << -5 << 0;
    QTest::newRow("step within width") << question << "Step" << 7 << 7;
    QTest::newRow("step above width") << question << "Step" << 1000 << 485;
    QTest::newRow("step negative") << question << "Step" << -3 << 0;
    QTest::newRow("border by height") << question << "BorderSize" << 20 << 8;
    QTest::newRow("border by width") << QSize(12, 100) << "BorderSize" << 20 << 4;
    QTest::newRow("border negative") << question << "BorderSize" << -1 << 0;
    QTest::newRow("border on 5 high") << QSize(485, 5) << "BorderSize" << 2 << 1;
    QTest::newRow("colour as written") << question << "Color" << int(clNavy) << int(clNavy);
    QTest::newRow("orientation as written")
        << question << "Orientation" << int(orVertical) << int(orVertical);
}

void TestProgressBar::writesAreClamped() {
    QFETCH(QSize, size);
    QFETCH(QString, property);
    QFETCH(int, written);
    QFETCH(int, stored);
    TcrProgressBar bar;
    bar.resize(size);
    write(bar, property, written);
    QCOMPARE(read(bar, property), stored);
}

void TestProgressBar::horizontalBlocks_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("lastDrawn"); // the last column of the fill that is drawn

    // Inner rectangle of the question window's bar: columns 3..481, rows 3..21.
    QTest::newRow("50, blocks of 2") << 50 << 2 << 241;
    QTest::newRow("100, blocks of 2") << 100 << 2 << 481;
    QTest::newRow("0 draws no block") << 0 << 2 << -1;
    QTest::newRow("50, blocks of 1") << 50 << 1 << 241;
    QTest::newRow("50, solid") << 50 << 0 << 241;
    QTest::newRow("step wider than the fill: one block") << 10 << 60 << 49;
}

void TestProgressBar::horizontalBlocks() {
    QFETCH(int, percent);
    QFETCH(int, step);
    QFETCH(int, lastDrawn);
    TcrProgressBar bar;
    configureAsQuestionBar(bar);
    bar.setStep(step);
    bar.setPercent(percent);
    const QImage image = render(bar);
    const int fill = 479 * percent / 100;
    for (int x = 1; x < 484; ++x) {
        const bool drawn = blockDrawn(x - 3, fill, step);
        for (int y = 1; y < 24; ++y) {
            const bool inner = y >= 3 && y <= 21;
            QVERIFY2(is(image, x, y, drawn && inner ? clNavy : clBtnFace),
                     qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }
    if (lastDrawn > 0) {
        QVERIFY(is(image, lastDrawn, 12, clNavy));
        QVERIFY(is(image, lastDrawn + 1, 12, clBtnFace));
    }
}

void TestProgressBar::sunkenFrame() {
    TcrProgressBar bar;
    configureAsQuestionBar(bar);
    bar.setPercent(100);
    const QImage image = render(bar);
    for (int x = 0; x < 485; ++x) {
        QVERIFY(is(image, x, 0, clBtnShadow));
        QVERIFY(is(image, x, 24, clBtnHighlight));
    }
    for (int y = 1; y < 24; ++y) {
        QVERIFY(is(image, 0, y, clBtnShadow));
        QVERIFY(is(image, 484, y, clBtnHighlight));
    }
    QVERIFY(is(image, 0, 24, clBtnHighlight)); // bottom-left light
    QVERIFY(is(image, 484, 0, clBtnShadow));   // top-right dark
}

void TestProgressBar::verticalGrowsFromBottom_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("step");
    QTest::newRow("50, rows of 2") << 50 << 2;
    QTest::newRow("100, rows of 3") << 100 << 3;
    QTest::newRow("33, solid") << 33 << 0;
    QTest::newRow("0") << 0 << 2;
}

void TestProgressBar::verticalGrowsFromBottom() {
    QFETCH(int, percent);
    QFETCH(int, step);
    TcrProgressBar bar;
    bar.resize(25, 100);
    bar.setBorderSize(2);
    bar.setStep(step);
    bar.setOrientation(orVertical);
    bar.setColor(clGreen);
    bar.setPercent(percent);
    const QImage image = render(bar);
    // Inner rectangle: columns 3..21, rows 3..96.
    const int fill = 94 * percent / 100;
    for (int y = 1; y < 99; ++y) {
        const bool drawn = blockDrawn(96 - y, fill, step);
        for (int x = 1; x < 24; ++x) {
            const bool inner = x >= 3 && x <= 21;
            QVERIFY2(is(image, x, y, drawn && inner ? clGreen : clBtnFace),
                     qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }
}

void TestProgressBar::tooSmallForMarginDrawsNoBlocks() {
    TcrProgressBar bar;
    bar.resize(2, 2);
    bar.setPercent(100);
    const QImage image = render(bar);
    QVERIFY(is(image, 0, 0, clBtnShadow));
    QVERIFY(is(image, 1, 1, clBtnHighlight));
}

// A paint that lowers the margin stores it and requests no repaint; the lowered value stays
// when the bar grows again.
void TestProgressBar::paintLowersBorderSizeForGood() {
    QWidget window;
    window.resize(600, 200);
    auto* bar = new TcrProgressBar(&window);
    configureAsQuestionBar(*bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QCOMPARE(bar->borderSize(), 2);

    bar->resize(485, 5);
    QCoreApplication::processEvents();
    QCOMPARE(bar->borderSize(), 1);
    const int paints = bar->paintCount();
    QCoreApplication::processEvents();
    QCOMPARE(bar->paintCount(), paints);

    bar->resize(485, 25);
    QCoreApplication::processEvents();
    QCOMPARE(bar->borderSize(), 1);
    bar->setPercent(50);
    const QImage image = render(*bar);
    QCOMPARE(bar->borderSize(), 1);
    QVERIFY(is(image, 1, 12, clBtnFace)); // the one-pixel margin
    QVERIFY(is(image, 2, 2, clNavy));     // blocks begin right after it
    QVERIFY(is(image, 2, 22, clNavy));
}

void TestProgressBar::repaintsOnlyOnRealChange_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("repaints");

    const struct {
        const char* property;
        int before;
        int other;
    } properties[] = {
        {"Orientation", orHorizontal, orVertical},
        {"Percent", 40, 41},
        {"Color", clNavy, clRed},
        {"Step", 2, 3},
        {"BorderSize", 2, 1},
    };
    for (const auto& p : properties) {
        QTest::addRow("%s same", p.property) << p.property << p.before << p.before << false;
        QTest::addRow("%s changed", p.property) << p.property << p.before << p.other << true;
    }
    // The test for equality comes before clamping.
    QTest::newRow("Percent 150 at 100") << "Percent" << 100 << 150 << true;
    QTest::newRow("BorderSize 50 at the limit 8") << "BorderSize" << 8 << 50 << true;
}

void TestProgressBar::repaintsOnlyOnRealChange() {
    QFETCH(QString, property);
    QFETCH(int, before);
    QFETCH(int, written);
    QFETCH(bool, repaints);
    QWidget window;
    window.resize(600, 100);
    auto* bar = new TcrProgressBar(&window);
    configureAsQuestionBar(*bar);
    write(*bar, property, before);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const int paints = bar->paintCount();
    QVERIFY(paints > 0);

    write(*bar, property, written);
    QCoreApplication::processEvents();
    QCOMPARE(bar->paintCount(), paints + (repaints ? 1 : 0));
}

QTEST_MAIN(TestProgressBar)
#include "test_crprgbar.moc"
