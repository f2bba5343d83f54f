// The device context's shapes: lines, curves, polygons, rectangles, ellipses and arcs, drawn
// at once or gathered in the path bracket, and the bracket's fill, stroke and clip.

#include "metafile/GdiCanvas.h"

#include "metafile/GdiCanvasDetail.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace metafile {

using detail::kMaxPenWidth;
using detail::lopsided;
using detail::reasonable;

// Fills path, given in the units toImage maps from, with the current mix mode. An opaque solid
// colour under kRop2CopyPen goes through painter_; every other case computes the coverage first
// and writes to image_ directly, passing toImage and the clip itself. The painter branch leaves
// toImage set on painter_, so draw() and fillDeviceRegion() put their transform back afterwards.
void GdiCanvas::fillShape(const QPainterPath& path, const QTransform& toImage,
                          const GdiBrush& brush) {
    if (brush.none || dc_.rop2 == kRop2Nop)
        return;
    const QColor solid = colorOf(brush.color, brush.paletteIndex);
    if (dc_.rop2 == kRop2CopyPen && brush.pattern.isNull() && brush.style == Qt::SolidPattern &&
        solid.alpha() == 255) {
        painter_.setTransform(toImage);
        painter_.fillPath(path, solid);
        return;
    }
    const Coverage covered = fillCoverage(path, toImage, image_.size(), dc_.clip);
    // The ternary code stands for foreground and background alike because there is no mask to
    // choose between them, and the last argument is empty because no bitmap takes part.
    if (dc_.rop2 == kRop2CopyPen)
        composeOver(image_, covered, brushSource(brush));
    else
        composeRop(image_, covered, {rop3OfRop2(dc_.rop2), rop3OfRop2(dc_.rop2), {}},
                   brushSource(brush), {});
}

void GdiCanvas::strokeShape(const QPainterPath& path, const QTransform& toImage, const QPen& pen) {
    if (dc_.rop2 == kRop2Nop)
        return;
    // Premultiplied like the other pixel sources: red 255 at alpha 128 becomes red 128.
    const QRgb colour = qPremultiply(pen.color().rgba());
    if (dc_.rop2 == kRop2CopyPen) {
        if (pen.color().alpha() == 255) {
            painter_.setTransform(toImage);
            painter_.strokePath(path, pen);
        } else {
            composeStroke(path, toImage, pen, [colour](int, int) { return colour; });
        }
        return;
    }
    // The pen's colour goes in where composeRop() takes the brush, so the mode mixes it with the
    // image as it would a fill.
    composeRop(image_, strokeCoverage(path, toImage, pen, image_.size(), dc_.clip),
               {rop3OfRop2(dc_.rop2), rop3OfRop2(dc_.rop2), {}},
               [colour](int, int) { return colour; }, {});
}

void GdiCanvas::composeFill(const QPainterPath& path, const QTransform& toImage,
                            const PixelSource& source) {
    composeOver(image_, fillCoverage(path, toImage, image_.size(), dc_.clip), source);
}

void GdiCanvas::composeStroke(const QPainterPath& path, const QTransform& toImage, const QPen& pen,
                              const PixelSource& source) {
    composeOver(image_, strokeCoverage(path, toImage, pen, image_.size(), dc_.clip), source);
}

// Shapes drawn at once and finished brackets both come through here. The fill goes first so that
// the outline lies over it. The control points' box encloses the curves, so testing it is enough
// to refuse far-off or non-finite shapes.
void GdiCanvas::draw(const QPainterPath& shapePath, bool fill, bool stroke) {
    apply();
    const QTransform t = painter_.transform();
    if (!reasonable(t.mapRect(shapePath.controlPointRect())))
        return;
    QPainterPath path = shapePath;
    path.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill)
        fillShape(path, t, dc_.brush);
    if (stroke && !dc_.pen.none) {
        QPen p = pen();
        // A cosmetic pen's width is already in pixels, so the width limit is not applied to it.
        // Otherwise the root of the determinant serves as the mean scale: a pen 20000 wide under a
        // scale of 0.01 both ways becomes 200 pixels.
        if ((dc_.pen.width <= kMaxPenWidth || p.isCosmetic()) && !lopsided(t)) {
            strokeShape(path, t, p);
        } else {
            // A pen wider than QPen takes, or a page stretched a thousand times more one way
            // than the other (the painter would cut its curves into countless pieces): stroked
            // in pixels, its width in pixels.
            if (!p.isCosmetic())
                p.setWidthF(
                    std::min(dc_.pen.width * std::sqrt(std::abs(t.determinant())), kMaxPenWidth));
            strokeShape(t.map(path), QTransform(), p);
        }
    }
    painter_.setTransform(t);
}

// Inside a bracket nothing is drawn and fill is ignored; the call that ends the bracket decides.
// With connect the path is joined to the figure's end by a line, without it a separate figure
// begins.
void GdiCanvas::shape(const QPainterPath& path, bool fill, bool connect) {
    if (!dc_.inPath) {
        draw(path, fill, true);
        return;
    }
    if (connect)
        dc_.path.connectPath(path);
    else
        dc_.path.addPath(path);
}

void GdiCanvas::moveTo(QPointF p) {
    dc_.position = p;
    if (dc_.inPath)
        dc_.path.moveTo(p);
}

void GdiCanvas::lineTo(QPointF p) {
    if (dc_.inPath) {
        figure().lineTo(p);
    } else {
        QPainterPath line(dc_.position);
        line.lineTo(p);
        draw(line, false, true);
    }
    // Set last, since both branches start the line from the old position.
    dc_.position = p;
}

// The bracket's path, ready to go on from dc_.position. The two can part: text that updates the
// position moves it without touching the path, and a rectangle extends the path without moving the
// position. A new subpath is then begun, so no stray line joins them.
QPainterPath& GdiCanvas::figure() {
    if (dc_.path.elementCount() == 0 || dc_.path.currentPosition() != dc_.position)
        dc_.path.moveTo(dc_.position);
    return dc_.path;
}

void GdiCanvas::polyline(const QPolygonF& points, bool fromCurrent) {
    if (points.isEmpty())
        return;
    if (fromCurrent && dc_.inPath) { // the open figure goes on from the current position
        QPainterPath& path = figure();
        for (const QPointF& p : points)
            path.lineTo(p);
        dc_.position = points.last();
        return;
    }
    // With fromCurrent the bracket case has already returned, so such a line is drawn at once.
    // Without it the first point is the start, and the loop begins at the second.
    QPainterPath path(fromCurrent ? dc_.position : points.first());
    for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    shape(path, false, fromCurrent);
    if (fromCurrent)
        dc_.position = points.last();
}

void GdiCanvas::polybezier(const QPolygonF& points, bool fromCurrent) {
    const qsizetype first = fromCurrent ? 0 : 1;
    // At least one whole curve is needed: three points, plus a starting point unless the current
    // position serves as one.
    if (points.size() < first + 3)
        return;
    if (fromCurrent && dc_.inPath) {
        QPainterPath& path = figure();
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        // Taken from the path, not from points.last(), because an incomplete group at the end is
        // dropped: of five points only the first three make a curve, and the position is the
        // third.
        dc_.position = path.currentPosition();
        return;
    }
    QPainterPath path(fromCurrent ? dc_.position : points.first());
    for (qsizetype i = first; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    shape(path, false, fromCurrent);
    if (fromCurrent)
        dc_.position = path.currentPosition();
}

// All polygons share one path, so the fill rule works across them: under odd-even filling, one
// inside another leaves a hole.
void GdiCanvas::polygons(const std::vector<QPolygonF>& polygons) {
    QPainterPath path;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    shape(path, true);
}

void GdiCanvas::polylines(const std::vector<QPolygonF>& lines) {
    QPainterPath path;
    for (const QPolygonF& line : lines)
        if (line.size() >= 2)
            path.addPolygon(line);
    shape(path, false);
}

// corner holds the full width and height of the corner ellipse, so 20 by 10 gives radii of 10 and
// 5. If either is not positive the corners are square.
void GdiCanvas::rectangle(const QRectF& box, QSizeF corner) {
    QPainterPath path;
    if (corner.width() > 0 && corner.height() > 0)
        path.addRoundedRect(box.normalized(), corner.width() / 2, corner.height() / 2);
    else
        path.addRect(box.normalized());
    shape(path, true);
}

void GdiCanvas::ellipse(const QRectF& box) {
    QPainterPath path;
    path.addEllipse(box.normalized());
    shape(path, true);
}

void GdiCanvas::arc(const QRectF& rawBox, QPointF start, QPointF end, ArcKind kind) {
    const QRectF box = rawBox.normalized();
    const QPointF c = box.center();
    // The floor keeps a flat box from dividing by zero in angleOf. Dividing by the radii measures
    // the angle on a unit circle, as arcTo() expects, and y is negated because Qt counts angles
    // counter-clockwise. In a 200 by 100 box at the origin, (200, 50) gives 0 degrees and (100, 0)
    // gives 90.
    const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
    const auto angleOf = [&](QPointF p) {
        return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
    };
    const double from = angleOf(start);
    double sweep = angleOf(end) - from;
    // Counter-clockwise as seen on the device, unless the arc direction says otherwise; a mapping
    // that turns the y axis over turns the sense with it.
    apply();
    const bool flipped = painter_.transform().determinant() < 0;
    // The sweep is brought to the wanted sign. From 90 to 0 degrees the difference is -90: kept
    // when negative is wanted, otherwise turned into 270. Equal angles give a full turn, not an
    // empty arc.
    if (dc_.arcClockwise != flipped) {
        if (sweep >= 0)
            sweep -= 360;
    } else if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath path;
    // arcTo() draws a line from the path's current point to the arc's start. That gives the pie
    // its first radius and ArcTo its lead-in; the other kinds move to the start first to avoid it.
    if (kind == ArcKind::Pie)
        path.moveTo(c);
    else if (kind == ArcKind::ArcTo)
        path.moveTo(dc_.position);
    else
        path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    if (kind == ArcKind::Chord || kind == ArcKind::Pie)
        path.closeSubpath();
    if (kind == ArcKind::ArcTo)
        dc_.position = path.currentPosition();
    shape(path, kind == ArcKind::Chord || kind == ArcKind::Pie, kind == ArcKind::ArcTo);
}

// Fills exactly one image pixel whatever the scale, at once even inside a bracket. floor() rather
// than truncation keeps -0.5 in pixel -1 instead of pulling it into 0.
void GdiCanvas::pixel(QPointF p, QColor c) {
    apply();
    const QPointF at = painter_.transform().map(p);
    if (!reasonable(QRectF(at, QSizeF(1, 1))))
        return;
    painter_.save();
    painter_.resetTransform();
    painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), c);
    painter_.restore();
}

void GdiCanvas::beginPath() {
    dc_.inPath = true;
    dc_.path = QPainterPath();
}

void GdiCanvas::abortPath() {
    dc_.inPath = false;
    dc_.path = QPainterPath();
}

// dc_.position is left alone, so a later lineTo() still starts from it, through figure().
void GdiCanvas::closeFigure() {
    if (dc_.inPath)
        dc_.path.closeSubpath();
}

// The bracket ends even if draw() refuses the shape, and the path is emptied so that it cannot be
// painted twice. The other two ending calls do the same.
void GdiCanvas::fillPath() {
    dc_.inPath = false;
    draw(dc_.path, true, false);
    dc_.path = QPainterPath();
}

void GdiCanvas::strokePath() {
    dc_.inPath = false;
    draw(dc_.path, false, true);
    dc_.path = QPainterPath();
}

void GdiCanvas::strokeAndFillPath() {
    dc_.inPath = false;
    draw(dc_.path, true, true);
    dc_.path = QPainterPath();
}

// draw() reads the brush from dc_, so the given one is selected for the call and the former one
// put back.
void GdiCanvas::fillWith(const QPainterPath& logical, const GdiBrush& brush) {
    const GdiBrush selected = dc_.brush;
    dc_.brush = brush;
    draw(logical, true, false);
    dc_.brush = selected;
}

// The path is in device units, so deviceToImage_ replaces the logical transform. It also keeps its
// own fill rule, as draw(), which sets the rule from dc_.winding, is bypassed.
void GdiCanvas::fillDeviceRegion(const QPainterPath& device, const GdiBrush& brush) {
    apply();
    const QTransform t = painter_.transform();
    if (brush.none || !reasonable(deviceToImage_.mapRect(device.controlPointRect())))
        return;
    fillShape(device, deviceToImage_, brush);
    painter_.setTransform(t);
}

} // namespace metafile
