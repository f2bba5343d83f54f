// The canvas's pixel rules, drawn into small images and read back, through both of its surfaces:
// pixels written straight into an image, and a QPainter (as on a widget).
#include "controls/Look.h"
#include "graphics/Canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <functional>
#include <numbers>

using namespace platform;

namespace {

// Paper, pen and brush each have a colour of their own, so one pixel read back tells background,
// rim and inside apart.
constexpr TColor Paper = clWhite;
constexpr TColor Ink = clNavy;
constexpr TColor Fill = clLime;

// A new QImage holds undefined pixels, so the fill has to come before any drawing. RGB32 carries
// no transparency, so pixels read back are opaque, like the colours that they are compared with.
QImage blank(int w, int h, TColor color = Paper) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(toQColor(color));
    return image;
}

// The match is exact: a blended, antialiased pixel equals neither colour and fails. The position
// has to lie inside the image, because QImage::pixel gives no meaningful value beyond it.
bool is(const QImage& image, int x, int y, TColor color) {
    return image.pixel(x, y) == toQColor(color).rgb();
}

// Draws with a canvas over the image, straight or through a painter.
void drawOn(QImage& image, bool throughPainter, const std::function<void(TCanvas&)>& draw) {
    // The canvas is declared after the painter and so goes first; the painter then ends with this
    // block, before a caller reads the image.
    if (throughPainter) {
        QPainter painter(&image);
        TCanvas canvas(painter);
        draw(canvas);
    } else {
        TCanvas canvas(image);
        draw(canvas);
    }
}

// The smallest box holding every pixel that is not `background`.
QRect inkBox(const QImage& image, TColor background) {
    // Starts as a null rectangle, which takes on the first pixel united with it. An image with no
    // ink therefore returns an invalid box, which callers can test with isValid().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!is(image, x, y, background))
                box |= QRect(x, y, 1, 1);
    return box;
}

// dy is negated because y grows downwards on the screen: (0, -1) gives 90 degrees, and (0, 1)
// gives -90, which the last line turns into 270.
double angleOnScreen(double dx, double dy) {
    // Counterclockwise on the screen from three o'clock, in degrees 0..360.
    const double degrees = std::atan2(-dy, dx) * 180.0 / std::numbers::pi;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot named like a test plus _data
// is not a test itself: it runs before that test and supplies its rows, so the two names have to
// stay in step.
class TestCanvas : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The cast gives null for an application object of another
    // class and the result is dereferenced at once, so the main macro has to create a
    // QApplication.
    void initTestCase() { applyLook(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void rectangleArithmetic_data();
    void rectangleArithmetic();
    void fillRectLeavesOutRightAndBottom_data();
    void fillRectLeavesOutRightAndBottom();
    void lineLeavesOutEndPoint_data();
    void lineLeavesOutEndPoint();
    void ellipseFillsItsBox_data();
    void ellipseFillsItsBox();
    void ellipseWithClearBrushDrawsRimOnly();
    void widePenThickensRimInwards();
    void pieTakesArcCounterclockwise_data();
    void pieTakesArcCounterclockwise();
    void pieIsOutlinedWithPen();
    void pieHoldsExactlyTheCentresInItsSector_data();
    void pieHoldsExactlyTheCentresInItsSector();
    void drawCopiesBitmap_data();
    void drawCopiesBitmap();
    void calcRectMeasuresPlainText_data();
    void calcRectMeasuresPlainText();
    void wordBreakWrapsAtRectWidth();
    void alignmentPlacesText_data();
    void alignmentPlacesText();
    void prefixUnderlinesAndDoubles();
    void clearBrushKeepsBackground();
    void textIsClippedToRect();
};

void TestCanvas::rectangleArithmetic_data() {
    QTest::addColumn<bool>("inflate");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    // The QRect serves only to carry four numbers into the row, so a negative width is allowed in
    // it.
    QTest::addColumn<QRect>("expected"); // left, top, width, height

    QTest::newRow("offset right and down") << false << 3 << 4 << QRect(13, 24, 30, 40);
    QTest::newRow("offset left and up") << false << -2 << -5 << QRect(8, 15, 30, 40);
    // Each side moves outwards: the left goes from 10 to 8 and the width from 30 to 34, twice dx;
    // the height grows by twice dy, from 40 to 42.
    QTest::newRow("inflate") << true << 2 << 1 << QRect(8, 19, 34, 42);
    QTest::newRow("shrink") << true << -3 << -3 << QRect(13, 23, 24, 34);
    // The left edge goes to 10 + 20 = 30 and the right to 40 - 20 = 20, so the width is -10: the
    // edges may cross and nothing clamps them.
    QTest::newRow("shrink past empty") << true << -20 << 0 << QRect(30, 20, -10, 40);
}

void TestCanvas::rectangleArithmetic() {
    QFETCH(bool, inflate);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QRect, expected);
    // Left, top, right and bottom, so the rectangle is 30 wide and 40 high.
    TRect rect{10, 20, 40, 60};
    if (inflate)
        InflateRect(rect, dx, dy);
    else
        OffsetRect(rect, dx, dy);
    // Widths are compared instead of right edges, since QRect::right() is left + width - 1 while
    // the right edge of a TRect is left + width.
    QCOMPARE(rect.Left, expected.left());
    QCOMPARE(rect.Top, expected.top());
    QCOMPARE(rect.width(), expected.width());
    QCOMPARE(rect.height(), expected.height());
}

void TestCanvas::fillRectLeavesOutRightAndBottom_data() {
    QTest::addColumn<bool>("throughPainter");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("bottom");
    // The image is 12 by 10. The row over the edges can therefore show only columns 0..11 and rows
    // 0..3, and the empty and inverted rows expect no painted pixel.
    const struct {
        const char* name;
        int l, t, r, b;
    } cases[] = {
        {"inside", 2, 3, 7, 5},   {"one pixel", 4, 4, 5, 5},         {"empty", 4, 4, 4, 9},
        {"inverted", 8, 8, 3, 3}, {"over the edges", -3, -2, 20, 4}, {"whole image", 0, 0, 12, 10},
    };
    for (const auto& c : cases)
        for (bool painter : {false, true})
            QTest::addRow("%s / %s", c.name, painter ? "painter" : "pixels")
                << painter << c.l << c.t << c.r << c.b;
}

void TestCanvas::fillRectLeavesOutRightAndBottom() {
    QFETCH(bool, throughPainter);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, right);
    QFETCH(int, bottom);
    QImage image = blank(12, 10);
    drawOn(image, throughPainter, [&](TCanvas& canvas) {
        canvas.Brush.Color = Fill;
        canvas.FillRect(TRect{left, top, right, bottom});
    });
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The right and bottom edges are left out: 2,3,7,5 covers columns 2..6 and rows 3..4.
            // With left 8 and right 3 no x passes both comparisons, so an inverted rectangle needs
            // no case of its own.
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            QVERIFY2(is(image, x, y, inside ? Fill : Paper),
                     qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
}

void TestCanvas::lineLeavesOutEndPoint_data() {
    QTest::addColumn<bool>("throughPainter");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<QPoint>>("pixels");
    // Lists count pixels from the start on. The count equals the number of steps to the end point,
    // which leaves that point out: from (2,3) seven steps right give x = 2..8, not 9.
    const auto run = [](QPoint from, QPoint step, int count) {
        QList<QPoint> points;
        for (int i = 0; i < count; ++i)
            points << from + step * i;
        return points;
    };
    const struct {
        const char* name;
        QPoint from, to;
        QList<QPoint> pixels;
    } cases[] = {
        {"rightwards", {2, 3}, {9, 3}, run({2, 3}, {1, 0}, 7)},
        {"leftwards", {9, 3}, {2, 3}, run({9, 3}, {-1, 0}, 7)},
        {"downwards", {4, 1}, {4, 8}, run({4, 1}, {0, 1}, 7)},
        {"upwards", {4, 8}, {4, 1}, run({4, 8}, {0, -1}, 7)},
        {"diagonal", {1, 1}, {7, 7}, run({1, 1}, {1, 1}, 6)},
        {"anti-diagonal", {8, 1}, {3, 6}, run({8, 1}, {-1, 1}, 5)},
        {"to itself", {5, 5}, {5, 5}, {}},
        {"one step", {5, 5}, {6, 5}, {{5, 5}}},
    };
    for (const auto& c : cases)
        for (bool painter : {false, true})
            QTest::addRow("%s / %s", c.name, painter ? "painter" : "pixels")
                << painter << c.from << c.to << c.pixels;
}

void TestCanvas::lineLeavesOutEndPoint() {
    QFETCH(bool, throughPainter);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<QPoint>, pixels);
    QImage image = blank(12, 10);
    // The canvas exists only inside drawOn, so its pen position is copied out while the drawing
    // function runs.
    QPoint penAfter;
    drawOn(image, throughPainter, [&](TCanvas& canvas) {
        canvas.Pen.Color = Ink;
        canvas.MoveTo(from.x(), from.y());
        canvas.LineTo(to.x(), to.y());
        penAfter = QPoint(canvas.penX(), canvas.penY());
    });
    // The pen moves onto the end point although that pixel is not drawn; a following LineTo starts
    // there and draws it, so joined lines leave no gap.
    QCOMPARE(penAfter, to);
    // Every pixel is checked, not just those on the line, so a stray pixel fails as well as a
    // missing one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(is(image, x, y, pixels.contains(QPoint(x, y)) ? Ink : Paper),
                     qPrintable(QString("%1,%2").arg(x).arg(y)));
}

void TestCanvas::ellipseFillsItsBox_data() {
    QTest::addColumn<bool>("throughPainter");
    QTest::addColumn<QRect>("box"); // x1, y1 and the size; x2 = x1 + width
    const struct {
        const char* name;
        QRect box;
    } cases[] = {
        {"circle 200", {0, 0, 200, 200}}, {"odd circle", {3, 3, 41, 41}},
        {"wide", {5, 7, 60, 21}},         {"tall", {2, 1, 9, 50}},
        {"tiny", {10, 10, 4, 4}},         {"one pixel", {10, 10, 1, 1}},
    };
    for (const auto& c : cases)
        for (bool painter : {false, true})
            QTest::addRow("%s / %s", c.name, painter ? "painter" : "pixels") << painter << c.box;
}

// Inside only the box; touching all four of its sides; symmetric; the rim in the pen's colour
// exactly where the shape meets its outside, the inside in the brush's colour.
void TestCanvas::ellipseFillsItsBox() {
    QFETCH(bool, throughPainter);
    QFETCH(QRect, box);
    // Leaves three spare columns and rows past the box, so that drawing too far right or down
    // shows up in the ink box instead of being cut off.
    QImage image = blank(box.right() + 4, box.bottom() + 4);
    drawOn(image, throughPainter, [&](TCanvas& canvas) {
        canvas.Pen.Color = Ink;
        canvas.Brush.Color = Fill;
        // The far corner is left + width, not right(): the odd circle at 3 with size 41 passes 44,
        // while its last column is 43.
        canvas.Ellipse(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
    });
    // Equality checks two rules at once: nothing is drawn outside the box, and each of its four
    // sides is touched.
    QCOMPARE(inkBox(image, Paper), box);
    // Positions off the image count as not drawn. This keeps the pixel reads in range and makes
    // the pixels of the 200 circle at column 0 and row 0 count as rim.
    const auto drawn = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               !is(image, x, y, Paper);
    };
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QString where = QString("%1,%2").arg(x).arg(y);
            // Reflects within the box: for columns 3..43, x = 3 pairs with 43 and the middle
            // column 23 with itself.
            const int mirrorX = box.left() + box.right() - x;
            const int mirrorY = box.top() + box.bottom() - y;
            QVERIFY2(drawn(x, y) == drawn(mirrorX, y) && drawn(x, y) == drawn(x, mirrorY),
                     qPrintable(where));
            if (!drawn(x, y))
                continue;
            // A pixel is rim when one of its four direct neighbours is bare. Diagonal neighbours
            // do not count, so a pixel that meets the outside only at a corner has to have the
            // brush's colour.
            const bool edge =
                !drawn(x - 1, y) || !drawn(x + 1, y) || !drawn(x, y - 1) || !drawn(x, y + 1);
            QVERIFY2(is(image, x, y, edge ? Ink : Fill), qPrintable(where));
        }
    // Tiny shapes are left out because the corner or centre rule need not hold there: in the
    // one-pixel box the corner is the shape itself.
    if (box.width() > 8) {
        QVERIFY(is(image, box.left(), box.top(), Paper));
        QVERIFY(is(image, box.center().x(), box.center().y(), Fill));
    }
}

void TestCanvas::ellipseWithClearBrushDrawsRimOnly() {
    for (bool throughPainter : {false, true}) {
        QImage image = blank(40, 30);
        drawOn(image, throughPainter, [](TCanvas& canvas) {
            canvas.Pen.Color = Ink;
            canvas.Brush.Style = bsClear;
            canvas.Ellipse(0, 0, 40, 30);
        });
        QVERIFY(is(image, 20, 15, Paper));
        QVERIFY(is(image, 0, 15, Ink));
        // The box is 30 rows high, so its middle falls between rows 14 and 15; the two sides are
        // each tested on one of them, as top and bottom are on columns 20 and 19.
        QVERIFY(is(image, 39, 14, Ink));
        QVERIFY(is(image, 20, 0, Ink));
        QVERIFY(is(image, 19, 29, Ink));
        // Right beside the rim the paper shows again: the rim is one pixel thick here and the
        // clear brush has left the inside alone.
        QVERIFY(is(image, 1, 15, Paper));
    }
}

void TestCanvas::widePenThickensRimInwards() {
    QImage image = blank(41, 41);
    drawOn(image, false, [](TCanvas& canvas) {
        canvas.Pen.Color = Ink;
        canvas.Pen.Width = 3;
        canvas.Brush.Color = Fill;
        canvas.Ellipse(0, 0, 41, 41);
    });
    // On the middle row the pen has to cover columns 0..2 and 38..40. A rim that grew outwards as
    // well would spend part of its three pixels beyond the box and leave column 2 in the brush's
    // colour.
    for (int x = 0; x < 3; ++x) {
        QVERIFY(is(image, x, 20, Ink));
        QVERIFY(is(image, 40 - x, 20, Ink));
        QVERIFY(is(image, 20, x, Ink));
    }
    QVERIFY(is(image, 3, 20, Fill));
    // Row 37 is the last one before the bottom rim, which takes rows 38..40.
    QVERIFY(is(image, 20, 37, Fill));
}

void TestCanvas::pieTakesArcCounterclockwise_data() {
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<double>("span"); // degrees counterclockwise from the start ray

    const QRect circle(0, 0, 200, 200);
    QTest::newRow("east to north: upper right quarter")
        << circle << QPoint(200, 100) << QPoint(100, 0) << 90.0;
    QTest::newRow("north to east: three quarters")
        << circle << QPoint(100, 0) << QPoint(200, 100) << 270.0;
    // Counterclockwise from south the arc passes east before it reaches north, hence the right
    // half; swapping the two points would give the left half.
    QTest::newRow("south to north: right half")
        << circle << QPoint(100, 200) << QPoint(100, 0) << 180.0;
    // Only the direction from the centre (100,100) counts: these points lie due north and due
    // west, a quarter turn apart.
    QTest::newRow("rays far beyond the rim")
        << circle << QPoint(100, -900) << QPoint(-50, 100) << 90.0;
    // Both points lie due north of the centre. Equal directions mean a full turn, not an empty
    // pie.
    QTest::newRow("coinciding rays: whole ellipse")
        << circle << QPoint(100, 0) << QPoint(100, -40) << 360.0;
    // The centre is (100,65), so the points lie at (90,-45) and (-90,45) from it: opposite
    // directions, half a turn.
    QTest::newRow("slanted in a wide box")
        << QRect(10, 20, 180, 90) << QPoint(190, 20) << QPoint(10, 110) << 180.0;
}

// Pixels away from the radii and the rim take the pie's colour exactly when their direction
// from the centre lies on the arc.
void TestCanvas::pieTakesArcCounterclockwise() {
    QFETCH(QRect, box);
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    QFETCH(double, span);
    for (bool throughPainter : {false, true}) {
        QImage image = blank(box.right() + 2, box.bottom() + 2, Paper);
        const int x2 = box.left() + box.width();
        const int y2 = box.top() + box.height();
        drawOn(image, throughPainter, [&](TCanvas& canvas) {
            // Pen and brush share a colour, so the outline cannot be mistaken for a wrong fill;
            // its own colour is tested in pieIsOutlinedWithPen.
            canvas.Pen.Color = Fill;
            canvas.Brush.Color = Fill;
            canvas.Pie(box.left(), box.top(), x2, y2, start.x(), start.y(), end.x(), end.y());
        });
        // The far edges are exclusive, so the centre of the 200 box is 100.0, the border between
        // pixels 99 and 100. The samples below therefore add 0.5 to reach a pixel's middle.
        const double cx = (box.left() + x2) / 2.0;
        const double cy = (box.top() + y2) / 2.0;
        const double from = angleOnScreen(start.x() - cx, start.y() - cy);
        const double rx = box.width() / 2.0;
        const double ry = box.height() / 2.0;
        int checked = 0;
        for (int y = box.top(); y < y2; y += 3)
            for (int x = box.left(); x < x2; x += 3) {
                const double dx = x + 0.5 - cx;
                const double dy = y + 0.5 - cy;
                // Scaled by the half axes, so 1 is the rim in any box. Samples near the rim, or
                // within 6 pixels of the centre where one pixel spans a wide angle, are skipped.
                const double r = std::hypot(dx / rx, dy / ry);
                if (r > 0.95 || std::hypot(dx, dy) < 6)
                    continue;
                // Turns the sample's angle into the distance travelled counterclockwise from the
                // start ray. With a start at 90, a sample at 45 gives -45 and so 315, which lies
                // outside a span of 270.
                double along = angleOnScreen(dx, dy) - from;
                if (along < 0)
                    along += 360.0;
                // Skips three degrees either side of both radii, where rounding may decide a
                // pixel. The start ray needs two tests, since the angles beside it are near 0 and
                // near 360.
                if (along < 3 || std::abs(along - span) < 3 || along > 357)
                    continue;
                const bool onArc = along < span;
                QVERIFY2(is(image, x, y, onArc ? Fill : Paper),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
                ++checked;
            }
        // Fails the test if the skips above ever leave too few samples to prove something.
        QVERIFY(checked > 100);
    }
}

void TestCanvas::pieIsOutlinedWithPen() {
    QImage image = blank(200, 200);
    drawOn(image, false, [](TCanvas& canvas) {
        canvas.Pen.Color = Ink;
        canvas.Brush.Color = Fill;
        canvas.Pie(0, 0, 200, 200, 200, 100, 100, 0); // the upper right quarter
    });
    QVERIFY(is(image, 150, 99, Ink));  // along the radius to three o'clock
    QVERIFY(is(image, 100, 50, Ink));  // along the radius to twelve o'clock
    QVERIFY(is(image, 150, 50, Fill)); // deep inside, on the diagonal
    // The centre lies between pixels 99 and 100. The radii are drawn on the quarter's own side, in
    // row 99 and column 100, so row 100 and column 99 stay bare.
    QVERIFY(is(image, 150, 100, Paper));
    QVERIFY(is(image, 99, 50, Paper));
    QVERIFY(is(image, 100, 0, Ink)); // on the arc
}

void TestCanvas::pieHoldsExactlyTheCentresInItsSector_data() {
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    const QRect circle(0, 0, 60, 60);
    // The right edge is 40 and the bottom 25, so the centre (21.5, 13.5) falls in the middle of a
    // pixel, unlike the circle's.
    const QRect odd(3, 2, 37, 23);
    QTest::newRow("narrow") << circle << QPoint(33, 0) << QPoint(30, 0);
    QTest::newRow("a third") << circle << QPoint(60, 45) << QPoint(30, 0);
    QTest::newRow("two thirds") << circle << QPoint(0, 50) << QPoint(30, 0);
    // Starts just left of north and runs counterclockwise almost all the way round; the first row
    // starts as far to the right of north and covers only the sliver left out here.
    QTest::newRow("all but a sliver") << circle << QPoint(27, 0) << QPoint(30, 0);
    QTest::newRow("half, horizontal cut") << circle << QPoint(0, 30) << QPoint(60, 30);
    QTest::newRow("odd box, steep") << odd << QPoint(20, 40) << QPoint(0, 0);
    // About the doubled centre the rays are (35,-33) and (33,-31), which gives a turn of 35 * -31
    // + 33 * 33 = 4: a very thin sector, not almost a whole ellipse. The pixel in the middle has
    // vx = vy = 0 and still belongs to it.
    QTest::newRow("odd box, wide") << odd << QPoint(39, 30) << QPoint(38, 29);
}

// Every pixel whose centre lies in the closed sector and inside the ellipse is drawn, no other:
// the rule checked exactly, in whole numbers (coordinates doubled about the box's centre).
void TestCanvas::pieHoldsExactlyTheCentresInItsSector() {
    QFETCH(QRect, box);
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    const int x1 = box.left();
    const int y1 = box.top();
    const int x2 = x1 + box.width();
    const int y2 = y1 + box.height();
    QImage image = blank(x2 + 2, y2 + 2);
    drawOn(image, false, [&](TCanvas& canvas) {
        canvas.Pen.Color = Fill;
        canvas.Brush.Color = Fill;
        canvas.Pie(x1, y1, x2, y2, start.x(), start.y(), end.x(), end.y());
    });
    using i64 = std::int64_t;
    // Doubling removes the half pixels, and y is flipped to point up. In the 60 circle the start
    // (60,45) becomes (60,-30).
    const i64 sx = 2 * start.x() - (x1 + x2);
    const i64 sy = (y1 + y2) - 2 * start.y();
    const i64 ex = 2 * end.x() - (x1 + x2);
    const i64 ey = (y1 + y2) - 2 * end.y();
    // Cross product of the two rays: positive when the end lies less than half a turn
    // counterclockwise from the start, negative when it lies further, 0 when both rays are on one
    // line.
    const i64 turn = sx * ey - sy * ex;
    const i64 w = box.width();
    const i64 h = box.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The centre of pixel x is x + 0.5, which doubles to 2x + 1.
            const i64 vx = 2 * x + 1 - (x1 + x2);
            const i64 vy = (y1 + y2) - 2 * y - 1;
            // The ellipse equation multiplied out by w * w * h * h to avoid division. In doubled
            // coordinates the half axes are the full width and height.
            const bool inEllipse = vx * vx * h * h + vy * vy * w * w <= w * w * h * h;
            const bool afterStart = sx * vy - sy * vx >= 0;
            const bool beforeEnd = vx * ey - vy * ex >= 0;
            // Up to half a turn a pixel has to pass both rays; beyond that, passing either is
            // enough. With a turn of 0 the half plane after the start ray decides, which fits the
            // opposite rays of the horizontal cut.
            const bool inSector = turn > 0   ? afterStart && beforeEnd
                                  : turn < 0 ? afterStart || beforeEnd
                                             : afterStart;
            QVERIFY2(is(image, x, y, inEllipse && inSector ? Fill : Paper),
                     qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
}

void TestCanvas::drawCopiesBitmap_data() {
    QTest::addColumn<bool>("throughPainter");
    QTest::addColumn<QPoint>("at");
    // The bitmap is 5 by 4 and the image 12 by 10: the third place cuts it off at the left and
    // top, the last one at the right and bottom.
    const QPoint places[] = {{0, 0}, {3, 4}, {-2, -1}, {9, 7}};
    for (const QPoint& p : places)
        for (bool painter : {false, true})
            QTest::addRow("at %d,%d / %s", p.x(), p.y(), painter ? "painter" : "pixels")
                << painter << p;
}

void TestCanvas::drawCopiesBitmap() {
    QFETCH(bool, throughPainter);
    QFETCH(QPoint, at);
    TBitmap bitmap(5, 4);
    bitmap.canvas().Brush.Color = Fill;
    bitmap.canvas().FillRect(TRect{0, 0, 5, 4});
    bitmap.canvas().Brush.Color = Ink;
    bitmap.canvas().FillRect(TRect{0, 0, 1, 1}); // marks the bitmap's own top-left corner
    QImage image = blank(12, 10);
    drawOn(image, throughPainter, [&](TCanvas& canvas) { canvas.Draw(at.x(), at.y(), bitmap); });
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Goes from the image back to the bitmap. Drawn at (-2,-1), image pixel (0,0) shows
            // bitmap pixel (2,1), so the marked corner must not appear at all.
            const QPoint inBitmap = QPoint(x, y) - at;
            TColor expected = Paper;
            if (QRect(0, 0, 5, 4).contains(inBitmap))
                expected = inBitmap == QPoint(0, 0) ? Ink : Fill;
            QVERIFY2(is(image, x, y, expected), qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
}

void TestCanvas::calcRectMeasuresPlainText_data() {
    QTest::addColumn<QString>("text");
    // Qt Test checks the type of each value against its column, so a row without flags has to
    // write 0u, not 0.
    QTest::addColumn<unsigned>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("lines");

    QTest::newRow("plain") << "Выбери тему:" << 0u << "Выбери тему:" << 1;
    QTest::newRow("bold overhang of the last letter") << "ВА" << 0u << "ВА" << 1;
    QTest::newRow("lone ampersand, prefix off") << "&" << DT_NOPREFIX << "&" << 1;
    QTest::newRow("prefix hidden") << "&Файл" << 0u << "Файл" << 1;
    QTest::newRow("double ampersand") << "a&&b" << 0u << "a&b" << 1;
    QTest::newRow("prefix off") << "&Файл" << DT_NOPREFIX << "&Файл" << 1;
    QTest::newRow("centred measures the same") << "Ваша" << DT_CENTER << "Ваша" << 1;
    // In a fixed-pitch font both three-letter lines take the same room, so the width of the first
    // stands for the whole text.
    QTest::newRow("line break") << "one\ntwo" << 0u << "one" << 2;
}

void TestCanvas::calcRectMeasuresPlainText() {
    QFETCH(QString, text);
    QFETCH(unsigned, format);
    QFETCH(QString, shown);
    QFETCH(int, lines);
    TCanvas canvas;
    canvas.Font = makeFont(QStringLiteral("Courier New"), 19, true);
    const QFontMetrics metrics(canvas.Font);
    // One pixel in size and away from the origin: the measured size must not be limited by it, and
    // the left and top edges must stay where they are.
    TRect rect{7, 9, 8, 10};
    const int height = DrawText(canvas, text, rect, format | DT_CALCRECT);
    QCOMPARE(rect.Left, 7);
    QCOMPARE(rect.Top, 9);
    // The room that the text as shown takes, its ink included, when laid out on its own.
    const int far = 1 << 20;
    QCOMPARE(
        rect.width(),
        metrics.boundingRect(QRect(0, 0, far, far), Qt::AlignLeft | Qt::AlignTop, shown).width());
    // Ink may reach past the advance of the last letter, so the advance is only a lower bound.
    QVERIFY(rect.width() >= metrics.horizontalAdvance(shown));
    QCOMPARE(height, rect.height());
    QVERIFY(rect.height() >= lines * metrics.height());
    // Allows for some space between lines but not for another line.
    QVERIFY(rect.height() < (lines + 1) * metrics.height());
}

void TestCanvas::wordBreakWrapsAtRectWidth() {
    TCanvas canvas;
    canvas.Font = makeFont(QStringLiteral("Courier New"), 19);
    const QFontMetrics metrics(canvas.Font);
    const int word = metrics.horizontalAdvance(QStringLiteral("верно"));
    // Wide enough for one word and two spaces but not for two words, so the three words need three
    // lines.
    TRect rect{0, 0, word + metrics.horizontalAdvance(QChar(' ')) * 2, 0};
    DrawText(canvas, QStringLiteral("верно верно верно"), rect, DT_CALCRECT | DT_WORDBREAK);
    QVERIFY(rect.height() >= 3 * metrics.height());
    QVERIFY(rect.width() <= word + metrics.horizontalAdvance(QChar(' ')) * 2);
    // The same text in a still narrower rectangle stays on one line, because without DT_WORDBREAK
    // the width does not wrap it.
    TRect single{0, 0, word, 0};
    DrawText(canvas, QStringLiteral("верно верно верно"), single, DT_CALCRECT);
    QCOMPARE(single.height(), metrics.height());
}

void TestCanvas::alignmentPlacesText_data() {
    QTest::addColumn<unsigned>("format");
    QTest::addColumn<double>("expectedCentre"); // as a share of the rectangle's width
    QTest::newRow("left") << DT_LEFT << 0.0;
    QTest::newRow("centre") << DT_CENTER << 0.5;
    QTest::newRow("right") << DT_RIGHT << 1.0;
}

void TestCanvas::alignmentPlacesText() {
    QFETCH(unsigned, format);
    QFETCH(double, expectedCentre);
    QImage image = blank(200, 40);
    int advance = 0;
    drawOn(image, false, [&](TCanvas& canvas) {
        canvas.Font = makeFont(QStringLiteral("Courier New"), 19, true);
        canvas.FontColor = Ink;
        canvas.Brush.Style = bsClear;
        advance = QFontMetrics(canvas.Font).horizontalAdvance(QStringLiteral("HH"));
        TRect rect{20, 5, 180, 35};
        DrawText(canvas, QStringLiteral("HH"), rect, format);
    });
    const QRect ink = inkBox(image, Paper);
    // The share applies to the room left over by the text. With an advance of 24 the text would
    // start at 20, 88 or 156.
    const double textLeft = 20 + (160 - advance) * expectedCentre;
    // Ink starts a little inside or outside a letter's advance, hence a range with one pixel to
    // spare on the left instead of an exact column.
    QVERIFY2(
        ink.left() >= textLeft - 1 && ink.right() <= textLeft + advance,
        qPrintable(
            QString("ink %1..%2, text from %3").arg(ink.left()).arg(ink.right()).arg(textLeft)));
    QVERIFY(ink.top() >= 5 && ink.top() < 5 + 19);
}

// "&&" draws exactly what a plain "&" draws; "&x" draws "x" and an underline below the baseline.
void TestCanvas::prefixUnderlinesAndDoubles() {
    const auto render = [](const QString& text, unsigned format) {
        QImage image = blank(80, 30);
        drawOn(image, true, [&](TCanvas& canvas) {
            canvas.Font = makeFont(QStringLiteral("MS Sans Serif"), 16);
            canvas.FontColor = Ink;
            canvas.Brush.Style = bsClear;
            TRect rect{2, 2, 78, 28};
            DrawText(canvas, text, rect, format);
        });
        return image;
    };
    QCOMPARE(render(QStringLiteral("a&&b"), 0), render(QStringLiteral("a&b"), DT_NOPREFIX));
    // Guards the comparison above: if prefixes were ignored in both modes, a single ampersand
    // would look the same in each.
    QVERIFY(render(QStringLiteral("a&b"), 0) != render(QStringLiteral("a&b"), DT_NOPREFIX));

    const QImage underlined = render(QStringLiteral("&x"), 0);
    const QImage plain = render(QStringLiteral("x"), 0);
    // The 2 is the top of the rectangle that render draws into; the ascent leads from there down
    // to the baseline.
    const int baseline = 2 + QFontMetrics(makeFont(QStringLiteral("MS Sans Serif"), 16)).ascent();
    bool differs = false;
    for (int y = 0; y < underlined.height(); ++y)
        for (int x = 0; x < underlined.width(); ++x)
            if (underlined.pixel(x, y) != plain.pixel(x, y)) {
                // Only the underline may differ, so the letter itself has to sit at the same place
                // with and without the prefix. One row above the baseline is tolerated.
                QVERIFY2(y >= baseline - 1, qPrintable(QString("%1,%2").arg(x).arg(y)));
                differs = true;
            }
    // Two identical images would pass the loop without a check, so this demands that an underline
    // was drawn.
    QVERIFY(differs);
}

void TestCanvas::clearBrushKeepsBackground() {
    for (bool throughPainter : {false, true}) {
        QImage image = blank(100, 30, clRed);
        drawOn(image, throughPainter, [](TCanvas& canvas) {
            canvas.Font = makeFont(QStringLiteral("Courier New"), 19, true);
            canvas.FontColor = Ink;
            canvas.Brush.Style = bsClear;
            TRect rect{0, 0, 100, 30};
            DrawText(canvas, QStringLiteral("Ok"), rect, DT_LEFT);
        });
        QVERIFY(is(image, 99, 29, clRed));
        QVERIFY(is(image, 0, 0, clRed));
        // The background checks would also pass if no text appeared; this rules that out.
        QVERIFY(inkBox(image, clRed).isValid());
        QVERIFY(is(image, 50, 5, clRed)); // right of the text, inside its line
    }
}

void TestCanvas::textIsClippedToRect() {
    QImage image = blank(200, 40);
    drawOn(image, false, [](TCanvas& canvas) {
        canvas.Font = makeFont(QStringLiteral("Courier New"), 19, true);
        canvas.FontColor = Ink;
        canvas.Brush.Style = bsClear;
        // Too small both ways: ten rows for a 19-pixel font, and 30 columns for eight wide
        // letters.
        TRect rect{10, 10, 40, 20};
        DrawText(canvas, QStringLiteral("WWWWWWWW"), rect, DT_LEFT);
    });
    const QRect ink = inkBox(image, Paper);
    QVERIFY(ink.isValid());
    // The same area as the rectangle above, written as left, top, width and height: columns 10..39
    // and rows 10..19.
    QVERIFY(QRect(10, 10, 30, 10).contains(ink));
}

QTEST_MAIN(TestCanvas)
#include "test_canvas.moc"
