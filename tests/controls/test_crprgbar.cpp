// The block progress bar: its defaults, the clamping of every write, the picture read back
// pixel by pixel, blocks kept inside the margin, and repaints and change signals only on a real
// change.
#include "controls/Look.h"
#include "controls/crprgbar.h"
#include "tests/controls/PaintedControl.h"

#include <QApplication>
#include <QtTest>

using namespace platform;
using paintedcontrol::PaintCounter;

namespace {

QImage render(TcrProgressBar& bar) {
    QImage image(bar.width(), bar.height(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // shows any pixel that the bar leaves unpainted
    return paintedcontrol::renderOver(bar, image);
}

bool is(const QImage& image, int x, int y, TColor color) {
    return image.pixel(x, y) == toQColor(color).rgb();
}

// The question window's bar.
void configureAsQuestionBar(TcrProgressBar& bar) {
    // The size comes first because step and margin are limited by the bar's current size when they
    // are written.
    bar.resize(485, 25);
    bar.setColor(clNavy);
    bar.setStep(2);
    bar.setBorderSize(2);
}

// Writes a property by its name, as a form designer would.
bool write(TcrProgressBar& bar, const QString& property, int value) {
    // setProperty returns false for a name the class does not declare, so a misspelt row fails at
    // the write and does not just read back 0.
    return bar.setProperty(property.toLatin1().constData(), value);
}

int read(const TcrProgressBar& bar, const QString& property) {
    return bar.property(property.toLatin1().constData()).toInt();
}

// A block column (or row) at `offset` from the start of the fill is drawn when it lies inside
// the fill and is not the gap that follows each block of `step`.
bool blockDrawn(int offset, int fill, int step) {
    if (offset < 0 || offset >= fill)
        return false;
    return step == 0 || offset % (step + 1) < step;
}

} // namespace

// The tests work out the expected picture from the bar's size, margin, percentage and step, and
// compare it with the rendered one pixel by pixel. The tests of repainting use a shown window
// instead, because paints have to be counted there.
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
    void blocksStayInsideTheMargin_data();
    void blocksStayInsideTheMargin();
    void shrinkingLowersBorderSizeForGood();
    void repaintsAndNotifiesOnlyOnRealChange_data();
    void repaintsAndNotifiesOnlyOnRealChange();
};

void TestProgressBar::constructorDefaults() {
    TcrProgressBar bar;
    QCOMPARE(bar.size(), QSize(200, 20));
    // This attribute tells Qt not to erase the background, so the bar has to paint its whole area
    // itself. The magenta ground in render shows up if it does not.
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
    QTest::newRow("percent in range") << question << "percent" << 66 << 66;
    QTest::newRow("percent above 100") << question << "percent" << 150 << 100;
    QTest::newRow("percent below 0") << question << "percent" << -5 << 0;
    QTest::newRow("step within width") << question << "step" << 7 << 7;
    // The horizontal bar's step is limited to its width, here 485, while a negative step becomes
    // 0, which means a solid fill.
    QTest::newRow("step above width") << question << "step" << 1000 << 485;
    QTest::newRow("step negative") << question << "step" << -3 << 0;
    // The expected limits match a third of the smaller side, rounded down: 25 / 3 is 8, and in the
    // rows below 12 / 3 is 4 and 5 / 3 is 1.
    QTest::newRow("border by height") << question << "borderSize" << 20 << 8;
    QTest::newRow("border by width") << QSize(12, 100) << "borderSize" << 20 << 4;
    QTest::newRow("border negative") << question << "borderSize" << -1 << 0;
    QTest::newRow("border on 5 high") << QSize(485, 5) << "borderSize" << 2 << 1;
    QTest::newRow("colour as written") << question << "color" << int(clNavy) << int(clNavy);
    QTest::newRow("orientation as written")
        << question << "orientation" << int(orVertical) << int(orVertical);
}

void TestProgressBar::writesAreClamped() {
    QFETCH(QSize, size);
    QFETCH(QString, property);
    QFETCH(int, written);
    QFETCH(int, stored);
    TcrProgressBar bar;
    // The row's size has to be in place before the write, as the limits are taken from it.
    bar.resize(size);
    QVERIFY(write(bar, property, written));
    QCOMPARE(read(bar, property), stored);
}

void TestProgressBar::horizontalBlocks_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("lastDrawn"); // the last column of the fill that is drawn

    // Inner rectangle of the question window's bar: columns 3..481, rows 3..21.
    QTest::newRow("50, blocks of 2") << 50 << 2 << 241;
    // The frame takes 1 pixel and the margin 2 on either side, which leaves 485 - 6 = 479 columns.
    // The last offset is 478, the second column of a block, so the fill ends on a drawn column at
    // 481.
    QTest::newRow("100, blocks of 2") << 100 << 2 << 481;
    QTest::newRow("0 draws no block") << 0 << 2 << -1;
    QTest::newRow("50, blocks of 1") << 50 << 1 << 241;
    QTest::newRow("50, solid") << 50 << 0 << 241;
    // 10 per cent of 479 is 47 columns, offsets 0 to 46. A block of 60 is cut off there, so the
    // last drawn column is 3 + 46 = 49.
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
    // The fraction is dropped: at 50 per cent, 239.5 becomes 239, so the fill covers columns 3 to
    // 241.
    const int fill = 479 * percent / 100;
    // The loops leave out the outermost pixels, which belong to the frame and are checked in
    // sunkenFrame. Margin and gaps are included and must show the background colour.
    for (int x = 1; x < 484; ++x) {
        const bool drawn = blockDrawn(x - 3, fill, step);
        for (int y = 1; y < 24; ++y) {
            const bool inner = y >= 3 && y <= 21;
            QVERIFY2(is(image, x, y, drawn && inner ? clNavy : clBtnFace),
                     qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }
    // The columns given in the rows were set independently of blockDrawn, so a mistake in that
    // helper does not go unnoticed. At 0 per cent there is no last column, and -1 skips the check.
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
    // The horizontal lines run over the full width and so own the corners: top right is dark and
    // bottom left is light. The side lines are therefore checked from row 1 to row 23.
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
        // Offsets count upwards from the lowest inner row, 96, so a block begins at the bottom and
        // the gaps lie above the blocks.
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
    // In a bar of 2 by 2 the frame takes up all the pixels. Even at 100 per cent the blocks must
    // not paint over it.
    const QImage image = render(bar);
    QVERIFY(is(image, 0, 0, clBtnShadow));
    QVERIFY(is(image, 1, 1, clBtnHighlight));
}

// The blocks of a full bar fill the inner rectangle (the frame and the margin taken off every
// side) and nothing else; a bar too small for one draws its frame and background only.
void TestProgressBar::blocksStayInsideTheMargin_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("borderSize"); // written at the default size, before the resize
    QTest::addColumn<QRect>("inner");

    // A default QRect contains no point, so for these sizes the full picture has to equal the
    // empty one everywhere.
    const QRect none;
    QTest::newRow("20 x 3") << QSize(20, 3) << 1 << none;
    QTest::newRow("3 x 20") << QSize(3, 20) << 1 << none;
    QTest::newRow("20 x 3, no margin") << QSize(20, 3) << 0 << QRect(1, 1, 18, 1);
    QTest::newRow("20 x 4") << QSize(20, 4) << 1 << none;
    // Frame and margin take 2 pixels from each side: 20 - 4 is 16 columns and 5 - 4 is 1 row,
    // starting at (2, 2). At a height of 4 nothing is left.
    QTest::newRow("20 x 5") << QSize(20, 5) << 1 << QRect(2, 2, 16, 1);
    QTest::newRow("5 x 20") << QSize(5, 20) << 1 << QRect(2, 2, 1, 16);
    QTest::newRow("20 x 5, margin 2 lowered to 1") << QSize(20, 5) << 2 << QRect(2, 2, 16, 1);
    // Here the margin of 2 still fits a height of 6 and is kept, but frame and margin together use
    // all 6 rows.
    QTest::newRow("20 x 6, margin 2") << QSize(20, 6) << 2 << none;
    QTest::newRow("3 x 3") << QSize(3, 3) << 1 << none;
    QTest::newRow("3 x 3, no margin") << QSize(3, 3) << 0 << QRect(1, 1, 1, 1);
    QTest::newRow("2 x 2") << QSize(2, 2) << 1 << none;
    QTest::newRow("1 x 1") << QSize(1, 1) << 1 << none;
    QTest::newRow("20 x 1") << QSize(20, 1) << 0 << none;
    QTest::newRow("1 x 20") << QSize(1, 20) << 0 << none;
    QTest::newRow("20 x 2, no margin") << QSize(20, 2) << 0 << none;
}

void TestProgressBar::blocksStayInsideTheMargin() {
    QFETCH(QSize, size);
    QFETCH(int, borderSize);
    QFETCH(QRect, inner);
    for (TOrientation orientation : {orHorizontal, orVertical}) {
        for (int step : {0, 2}) {
            TcrProgressBar bar;
            // The margin is written while the bar has its default 200 by 20, where 2 is allowed,
            // so it is the resize that has to lower it.
            bar.setBorderSize(borderSize);
            bar.resize(size);
            bar.setColor(clNavy);
            bar.setOrientation(orientation);
            bar.setStep(step);
            // The bar at 0 per cent serves as the reference for its own frame and background.
            // Outside the inner rectangle a full bar must match it pixel for pixel.
            const QImage empty = render(bar);
            bar.setPercent(100);
            const QImage full = render(bar);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const QString where = QString("orientation %1, step %2, pixel %3,%4")
                                              .arg(orientation)
                                              .arg(step)
                                              .arg(x)
                                              .arg(y);
                    QVERIFY2(!is(empty, x, y, clNavy), qPrintable(where));
                    // With blocks of 2 the pixels inside may be block or gap, so they are left
                    // unchecked here; just the solid fill has to cover the whole rectangle.
                    if (!inner.contains(x, y))
                        QVERIFY2(full.pixel(x, y) == empty.pixel(x, y), qPrintable(where));
                    else if (step == 0) // a solid fill covers the whole inner rectangle
                        QVERIFY2(is(full, x, y, clNavy), qPrintable(where));
                }
            }
        }
    }
}

// Shrinking the bar lowers a margin that no longer fits, without a repaint of its own; the
// lowered value stays when the bar grows again.
void TestProgressBar::shrinkingLowersBorderSizeForGood() {
    QWidget window;
    window.resize(600, 200);
    auto* bar = new TcrProgressBar(&window);
    configureAsQuestionBar(*bar);
    const PaintCounter paints(*bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QCOMPARE(bar->borderSize(), 2);

    // At 5 pixels high the limit is 5 / 3, rounded down to 1, so the margin of 2 no longer fits.
    bar->resize(485, 5);
    QCoreApplication::processEvents();
    QCOMPARE(bar->borderSize(), 1);
    // The paints caused by the resize itself have been worked off by now. A further pass through
    // the event loop must not bring another, which would mean a repaint was still queued.
    const int painted = paints.count();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count(), painted);

    // At this height a margin of 2 would fit again, but the bar does not remember the earlier
    // value.
    bar->resize(485, 25);
    QCoreApplication::processEvents();
    QCOMPARE(bar->borderSize(), 1);
    bar->setPercent(50);
    const QImage image = render(*bar);
    QCOMPARE(bar->borderSize(), 1);
    QVERIFY(is(image, 1, 12, clBtnFace)); // the one-pixel margin
    // With the margin at 1 the blocks start at 1 + 1 = 2 and end at row 25 - 3 = 22, where a
    // margin of 2 would give 3 and 21.
    QVERIFY(is(image, 2, 2, clNavy));     // blocks begin right after it
    QVERIFY(is(image, 2, 22, clNavy));
}

void TestProgressBar::repaintsAndNotifiesOnlyOnRealChange_data() {
    paintedcontrol::addWriteTable({
        {"orientation", orHorizontal, orVertical},
        {"percent", 40, 41},
        {"color", clNavy, clRed},
        {"step", 2, 3},
        {"borderSize", 2, 1},
    });
    // The test for equality comes before clamping.
    QTest::newRow("Percent 150 at 100") << "percent" << 100 << 150 << true;
    // 50 differs from the stored 8, so the write counts as a change and repaints, although
    // clamping brings it back to 8. The gauge works the other way round: it clamps first and stays
    // quiet in the same situation.
    QTest::newRow("BorderSize 50 at the limit 8") << "borderSize" << 8 << 50 << true;
}

void TestProgressBar::repaintsAndNotifiesOnlyOnRealChange() {
    QWidget window;
    window.resize(600, 100);
    // The window is the parent and deletes the bar, so the test does not do so itself.
    auto* bar = new TcrProgressBar(&window);
    configureAsQuestionBar(*bar);
    paintedcontrol::checkWriteRow(window, *bar);
}

QTEST_MAIN(TestProgressBar)
#include "test_crprgbar.moc"
