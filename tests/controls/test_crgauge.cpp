// The pie gauge of the results window: start points in whole pixels, the sector read back from
// the picture, the black ring, the corners, and the rules of Progress.
#include "controls/Look.h"
#include "controls/crGauge.h"
#include "tests/controls/PaintedControl.h"

#include <QApplication>
#include <QtTest>
#include <cmath>
#include <numbers>

using namespace platform;
using paintedcontrol::NotifyWatch;
using paintedcontrol::PaintCounter;

namespace {

// The results window's gauge.
void configureAsResultsGauge(TcrGauge& gauge) {
    // The size is fixed because clockPoint and distanceFromCentre have the centre (100, 100) built
    // in. A gauge of another size would be sampled in the wrong places.
    gauge.resize(200, 200);
    gauge.setKind(gkPie);
    gauge.setShowText(false);
    gauge.setBorderStyle(TGaugeBorderStyle::bsNone);
    gauge.setForeColor(clLime);
    gauge.setBackColor(clRed);
}

// Magenta is none of the colours the tests look for, so a pixel the gauge fails to paint does not
// pass as disc, ring or window colour.
QImage render(TcrGauge& gauge) {
    QImage image(gauge.width(), gauge.height(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    return paintedcontrol::renderOver(gauge, image);
}

// The match is exact, with no tolerance for blended edge pixels. Points handed to it must
// therefore lie well inside an area of one colour, or on an outline that is drawn unblended.
bool is(const QImage& image, int x, int y, TColor color) {
    return image.pixel(x, y) == toQColor(color).rgb();
}

// The pixel at `radius` from the centre, `degrees` clockwise from twelve o'clock.
QPoint clockPoint(double degrees, double radius) {
    // Sine goes to x and minus cosine to y because y grows downwards and the angle starts at
    // twelve o'clock. Rounding down picks the pixel that contains the point: 45 degrees at radius
    // 60 gives 142.4 and 57.6, so pixel (142, 57).
    const double a = degrees * std::numbers::pi / 180.0;
    return QPoint(int(std::floor(100 + radius * std::sin(a))),
                  int(std::floor(100 - radius * std::cos(a))));
}

// The half pixel measures from the middle of the pixel. The centre then lies on the corner shared
// by pixels 99 and 100, so (99, 99) and (100, 100) are both 0.71 away and the distances are
// symmetric.
double distanceFromCentre(int x, int y) {
    return std::hypot(x + 0.5 - 100, y + 0.5 - 100);
}

} // namespace

// Qt Test calls the private slots in turn and runs a test once per row of the slot with the same
// name plus _data. The tests build their own gauges, so they do not depend on each other's order.
class TestGauge : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so the look is in force before the first gauge exists. The
    // cast needs the application to be a QApplication, which QTEST_MAIN creates in a build with Qt
    // Widgets.
    void initTestCase() { applyLook(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void defaults_data();
    void defaults();
    void startPoints_data();
    void startPoints();
    void progressPercent_data();
    void progressPercent();
    void sectorGrowsClockwiseFromTwelve_data();
    void sectorGrowsClockwiseFromTwelve();
    void emptyAndFullDiscs_data();
    void emptyAndFullDiscs();
    void blackRingAndParentCorners();
    void progressIsClamped_data();
    void progressIsClamped();
    void repaintsAndNotifiesOnlyOnRealChange_data();
    void repaintsAndNotifiesOnlyOnRealChange();
    void progressRepaintsOnlyWhenPercentChanges();
};

// A gauge as placed, read through its properties.
void TestGauge::defaults_data() {
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    // The property name doubles as the row name, so a failure names the property at fault.
    const auto row = [](const char* property, const QVariant& value) {
        QTest::newRow(property) << QByteArray(property) << value;
    };
    row("size", QSize(100, 100));
    row("kind", QVariant::fromValue(gkHorizontalBar));
    row("showText", true);
    row("borderStyle", QVariant::fromValue(TGaugeBorderStyle::bsSingle));
    row("foreColor", clBlack);
    row("backColor", clWhite);
    row("color", clBtnFace);
    row("minValue", 0);
    row("maxValue", 100);
    row("progress", 0);
}

void TestGauge::defaults() {
    // Nothing is written to the gauge, so the values compared are those it is constructed with.
    const TcrGauge gauge;
    paintedcontrol::compareRowProperty(gauge);
}

void TestGauge::startPoints_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("start");
    // One per cent is 3.6 degrees, and the coordinates are rounded to the nearest pixel, not cut.
    // For 10 the angle is 36 degrees and the exact point is (158.8, 19.1), which gives (159, 19);
    // cutting would give 158.
    QTest::newRow("1") << 1 << QPoint(106, 0);
    QTest::newRow("10") << 10 << QPoint(159, 19);
    // The points lie on the edge of the square, so 25 and 50 reach coordinate 200, one past the
    // last pixel of a gauge 200 wide.
    QTest::newRow("25") << 25 << QPoint(200, 100);
    QTest::newRow("50") << 50 << QPoint(100, 200);
    QTest::newRow("70") << 70 << QPoint(5, 131);
    QTest::newRow("75") << 75 << QPoint(0, 100);
    QTest::newRow("99") << 99 << QPoint(94, 0);
    // A full turn ends where it began, at twelve o'clock. The point alone cannot tell a full disc
    // from an empty one, which is why emptyAndFullDiscs looks at the picture.
    QTest::newRow("100") << 100 << QPoint(100, 0);
}

void TestGauge::startPoints() {
    QFETCH(int, percent);
    QFETCH(QPoint, start);
    QCOMPARE(TcrGauge::pieStartPoint(percent, 100, 100), start);
}

void TestGauge::progressPercent_data() {
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("percent");
    QTest::newRow("program's range") << 0 << 100 << 70 << 70;
    // The percentage is the part of the range covered, with the fraction dropped: 2 of 3 is 66.67
    // and gives 66.
    QTest::newRow("truncated") << 0 << 3 << 2 << 66;
    QTest::newRow("offset range") << 10 << 20 << 15 << 50;
    // The distance from the minimum counts, not the value itself: -5 is 5 above -10 in a range of
    // 20, hence 25.
    QTest::newRow("negative range") << -10 << 10 << -5 << 25;
    // With minimum and maximum equal there is no range to divide by, and the result has to be 0.
    QTest::newRow("empty range") << 5 << 5 << 5 << 0;
}

void TestGauge::progressPercent() {
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, progress);
    QFETCH(int, percent);
    TcrGauge gauge;
    gauge.setMinValue(minValue);
    gauge.setMaxValue(maxValue);
    gauge.setMinValue(minValue); // once more, in case the first write met the old maximum
    // Progress comes after the range because it is clamped on writing. Under the initial 0..100
    // the row's -5 would be stored as 0.
    gauge.setProgress(progress);
    QCOMPARE(gauge.progressPercent(), percent);
}

void TestGauge::sectorGrowsClockwiseFromTwelve_data() {
    QTest::addColumn<int>("percent");
    for (int percent : {1, 10, 25, 33, 50, 66, 70, 75, 90, 99})
        QTest::addRow("%d", percent) << percent;
}

// Halfway along the sector the disc is lime, halfway along the rest it is red.
void TestGauge::sectorGrowsClockwiseFromTwelve() {
    QFETCH(int, percent);
    TcrGauge gauge;
    configureAsResultsGauge(gauge);
    gauge.setProgress(percent);
    const QImage image = render(gauge);
    const double sector = percent * 3.6;
    // The radii keep clear of the ring and of the centre, where a thin sector narrows to less than
    // a pixel. At radius 30 the sector of 1 per cent is still about 1.9 pixels wide.
    for (double radius : {30.0, 60.0, 90.0}) {
        const QPoint inside = clockPoint(sector / 2, radius);
        // The rest of the disc runs from the end of the sector to 360 degrees, so its middle is
        // the mean of the two. For 25 per cent the sector ends at 90, the inside point is at 45
        // and the outside one at 225.
        const QPoint outside = clockPoint((sector + 360.0) / 2, radius);
        QVERIFY2(is(image, inside.x(), inside.y(), clLime),
                 qPrintable(QString("inside %1,%2").arg(inside.x()).arg(inside.y())));
        QVERIFY2(is(image, outside.x(), outside.y(), clRed),
                 qPrintable(QString("outside %1,%2").arg(outside.x()).arg(outside.y())));
    }
}

void TestGauge::emptyAndFullDiscs_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<TColor>("disc");
    QTest::newRow("0: all red") << 0 << clRed;
    QTest::newRow("100: all lime") << 100 << clLime;
}

void TestGauge::emptyAndFullDiscs() {
    QFETCH(int, progress);
    QFETCH(TColor, disc);
    TcrGauge gauge;
    configureAsResultsGauge(gauge);
    gauge.setProgress(progress);
    const QImage image = render(gauge);
    // The limit of 98.5 leaves out the ring and the pixels next to it. Testing the whole area
    // within it also catches a stray radius line left from centre to edge.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (distanceFromCentre(x, y) < 98.5)
                QVERIFY2(is(image, x, y, disc), qPrintable(QString("%1,%2").arg(x).arg(y)));
}

// Every row meets the disc first at a black pixel, on both sides; beyond the ring the window's
// colour shows.
void TestGauge::blackRingAndParentCorners() {
    // Two window colours show that the corners follow the Color property and are not painted in
    // one fixed colour.
    for (TColor parent : {clBtnFace, clWhite}) {
        TcrGauge gauge;
        configureAsResultsGauge(gauge);
        gauge.setColor(parent);
        gauge.setProgress(70);
        const QImage image = render(gauge);
        for (int y = 0; y < 200; ++y) {
            // The bounds are tested before the pixel is read. If a row has no ring, left stops at
            // 200 and the check below fails before reading a pixel there; if left is below 200,
            // right has stopped at a valid column too.
            int left = 0;
            while (left < 200 && is(image, left, y, parent))
                ++left;
            int right = 199;
            while (right >= 0 && is(image, right, y, parent))
                --right;
            QVERIFY2(left < 200 && is(image, left, y, clBlack) && is(image, right, y, clBlack),
                     qPrintable(QString("row %1").arg(y)));
            // Column x mirrors 199 - x, so an edge found at 30 on the left needs one at 169 on the
            // right.
            QCOMPARE(left + right, 199); // symmetric
        }
        // Scanning down the columns covers the flat arc at the top, where a row scan sees just the
        // outermost pixels.
        for (int x = 0; x < 200; ++x) {
            int top = 0;
            while (is(image, x, top, parent))
                ++top;
            QVERIFY2(is(image, x, top, clBlack), qPrintable(QString("column %1").arg(x)));
        }
        // The last two points are not in the very corner but are still outside the disc: (20, 20)
        // is 112 pixels from the centre.
        for (QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 199), QPoint(199, 199),
                              QPoint(20, 20), QPoint(179, 179)})
            QVERIFY(is(image, corner.x(), corner.y(), parent));
        // The ring touches all four sides, so the disc spans the full 200 pixels.
        QVERIFY(is(image, 0, 100, clBlack));
        QVERIFY(is(image, 100, 0, clBlack));
        QVERIFY(is(image, 199, 99, clBlack));
        QVERIFY(is(image, 99, 199, clBlack));
    }
}

void TestGauge::progressIsClamped_data() {
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("stored");
    QTest::newRow("within") << 0 << 100 << 70 << 70;
    QTest::newRow("above max") << 0 << 100 << 150 << 100;
    QTest::newRow("below min") << 0 << 100 << -1 << 0;
    // This row tells clamping from refusal: if the write were ignored, Progress would stay at its
    // initial 0 and not become 10.
    QTest::newRow("above a small max") << 0 << 10 << 11 << 10;
    QTest::newRow("below a raised min") << 20 << 100 << 5 << 20;
}

void TestGauge::progressIsClamped() {
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, written);
    QFETCH(int, stored);
    TcrGauge gauge;
    gauge.setMaxValue(maxValue);
    gauge.setMinValue(minValue);
    gauge.setProgress(written);
    QCOMPARE(gauge.progress(), stored);
}

void TestGauge::repaintsAndNotifiesOnlyOnRealChange_data() {
    paintedcontrol::addWriteTable({
        {"kind", gkPie, gkHorizontalBar},
        {"showText", 0, 1},
        {"borderStyle", int(TGaugeBorderStyle::bsNone), int(TGaugeBorderStyle::bsSingle)},
        {"foreColor", clLime, clGreen},
        {"backColor", clRed, clMaroon},
        {"color", clBtnFace, clWhite},
        {"minValue", 0, -50},
        {"maxValue", 100, 200},
        {"progress", 70, 66},
    });
    // The gauge clamps first and compares afterwards: 150 becomes 100, which is already stored, so
    // the write counts as no change.
    QTest::newRow("Progress clamped to the stored value") << "progress" << 100 << 150 << false;
}

void TestGauge::repaintsAndNotifiesOnlyOnRealChange() {
    QWidget window;
    window.resize(300, 300);
    // The window owns the gauge and deletes it when it goes out of scope.
    auto* gauge = new TcrGauge(&window);
    configureAsResultsGauge(*gauge);
    paintedcontrol::checkWriteRow(window, *gauge);
}

// In a range of 0..1000 ten steps of Progress make one per cent: the value is stored at once,
// the picture is redrawn only when the percentage moves.
void TestGauge::progressRepaintsOnlyWhenPercentChanges() {
    QWidget window;
    window.resize(300, 300);
    auto* gauge = new TcrGauge(&window);
    configureAsResultsGauge(*gauge);
    const PaintCounter paints(*gauge);
    gauge->setMaxValue(1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Paints still pending from showing the window are worked off first, so the count taken next
    // is a stable base.
    QCoreApplication::processEvents();
    const int painted = paints.count();
    const NotifyWatch percent(*gauge, "progressPercent");
    QVERIFY(percent.valid());

    // 5 of 1000 is half a per cent and is cut to 0, so the percentage stays where it was.
    gauge->setProgress(5);
    QCoreApplication::processEvents();
    QCOMPARE(gauge->progress(), 5);
    QCOMPARE(paints.count(), painted);
    QCOMPARE(percent.values(), QVariantList{});

    gauge->setProgress(10);
    QCOMPARE(paints.count(), painted + 1); // repainted at once, before the event loop
    QCoreApplication::processEvents();
    // The count is still one higher after the event loop has run, so the immediate repaint left no
    // second one queued.
    QCOMPARE(paints.count(), painted + 1);
    QCOMPARE(percent.values(), QVariantList{1});
}

// The class with Q_OBJECT is defined in a source file, so the code that moc generates for it has
// to be included here, after the class.
QTEST_MAIN(TestGauge)
#include "test_crgauge.moc"
