#include "metafile/GdiCanvas.h"

#include "metafile/FontText.h"
#include "metafile/Resample.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace metafile {
namespace {

constexpr double kMaxPenWidth = 10000; // QPen refuses widths from somewhere below 1e5
constexpr int kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5;
constexpr unsigned kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;

double lengthOf(QPointF p) {
    return std::hypot(p.x(), p.y());
}

// A drawing whose pixels lie this far off the image is a broken or hostile one: nothing of it
// would show, and stroking it would cost without end.
// A transform that stretches one axis a thousand times more than the other.
bool lopsided(const QTransform& t) {
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    return !(std::min(sx, sy) * 1000 >= std::max(sx, sy));
}

bool reasonable(const QRectF& imageBox) {
    constexpr double kFar = 1e6;
    return std::isfinite(imageBox.left()) && std::isfinite(imageBox.top()) &&
           std::isfinite(imageBox.right()) && std::isfinite(imageBox.bottom()) &&
           std::abs(imageBox.left()) < kFar && std::abs(imageBox.right()) < kFar &&
           std::abs(imageBox.top()) < kFar && std::abs(imageBox.bottom()) < kFar;
}

QString familyOf(const GdiFont& font) {
    return font.face.isEmpty() ? QStringLiteral("Liberation Sans") : font.face;
}

} // namespace

GdiPen penOf(quint32 style, double width, QColor color) {
    GdiPen p;
    p.color = color;
    p.width = std::max(width, 0.0);
    switch (style & 0xF) {
    case 1:
        p.style = Qt::DashLine;
        break;
    case 2:
    case 8:
        p.style = Qt::DotLine;
        break;
    case 3:
        p.style = Qt::DashDotLine;
        break;
    case 4:
        p.style = Qt::DashDotDotLine;
        break;
    case 5:
        p.none = true;
        break;
    default:
        p.style = Qt::SolidLine;
    }
    p.cap = (style & 0xF00) == 0x100   ? Qt::SquareCap
            : (style & 0xF00) == 0x200 ? Qt::FlatCap
                                       : Qt::RoundCap;
    p.join = (style & 0xF000) == 0x1000   ? Qt::BevelJoin
             : (style & 0xF000) == 0x2000 ? Qt::MiterJoin
                                          : Qt::RoundJoin;
    return p;
}

QImage blankPicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

Qt::BrushStyle hatchOf(quint32 hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

GdiCanvas::GdiCanvas(QImage& image, const QRectF& deviceFrame, double devicePerMmX,
                     double devicePerMmY)
    : image_(image)
    , painter_(&image)
    , devicePerMmX_(devicePerMmX)
    , devicePerMmY_(devicePerMmY) {
    deviceToImage_ = QTransform::fromTranslate(-deviceFrame.left(), -deviceFrame.top()) *
                     QTransform::fromScale(image.width() / deviceFrame.width(),
                                           image.height() / deviceFrame.height());
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
}

QTransform GdiCanvas::pageToDevice() const {
    double sx = 1, sy = 1;
    const auto fixed = [&](double mmPerUnit) {
        sx = devicePerMmX_ * mmPerUnit;
        sy = -devicePerMmY_ * mmPerUnit;
    };
    switch (dc_.mapMode) {
    case 2: // lo-metric
        fixed(0.1);
        break;
    case 3: // hi-metric
        fixed(0.01);
        break;
    case 4: // lo-english
        fixed(0.254);
        break;
    case 5: // hi-english
        fixed(0.0254);
        break;
    case 6: // twips
        fixed(25.4 / 1440);
        break;
    case 7: // isotropic: the smaller scale on both axes
    case 8: // anisotropic
        if (dc_.windowExt.width() != 0 && dc_.windowExt.height() != 0) {
            sx = dc_.viewportExt.width() / dc_.windowExt.width();
            sy = dc_.viewportExt.height() / dc_.windowExt.height();
        }
        if (dc_.mapMode == 7) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        break;
    default: // text: one unit a device pixel
        break;
    }
    return QTransform(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                      dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
}

void GdiCanvas::setMapMode(int mode) {
    if (mode >= 1 && mode <= 8)
        dc_.mapMode = mode;
}
void GdiCanvas::setWindowOrg(QPointF p) {
    dc_.windowOrg = p;
}
void GdiCanvas::setWindowExt(QSizeF s) {
    if (s.width() != 0 && s.height() != 0)
        dc_.windowExt = s;
}
void GdiCanvas::setViewportOrg(QPointF p) {
    dc_.viewportOrg = p;
}
void GdiCanvas::setViewportExt(QSizeF s) {
    if (s.width() != 0 && s.height() != 0)
        dc_.viewportExt = s;
}
void GdiCanvas::scaleWindowExt(double xNum, double xDen, double yNum, double yDen) {
    if (xDen != 0 && yDen != 0)
        setWindowExt(
            QSizeF(dc_.windowExt.width() * xNum / xDen, dc_.windowExt.height() * yNum / yDen));
}
void GdiCanvas::scaleViewportExt(double xNum, double xDen, double yNum, double yDen) {
    if (xDen != 0 && yDen != 0)
        setViewportExt(
            QSizeF(dc_.viewportExt.width() * xNum / xDen, dc_.viewportExt.height() * yNum / yDen));
}
void GdiCanvas::setWorldTransform(const QTransform& t) {
    if (t.isInvertible())
        dc_.world = t;
}
void GdiCanvas::modifyWorldTransform(const QTransform& t, int mode) {
    switch (mode) {
    case 1: // identity
        dc_.world = QTransform();
        break;
    case 2: // left multiply: the new transform applies first
        setWorldTransform(t * dc_.world);
        break;
    case 3: // right multiply
        setWorldTransform(dc_.world * t);
        break;
    case 4: // set
        setWorldTransform(t);
        break;
    default:
        break;
    }
}

void GdiCanvas::save() {
    constexpr std::size_t kMaxSaved = 4096;
    if (saved_.size() < kMaxSaved)
        saved_.push_back(dc_);
}

void GdiCanvas::restore(int which) {
    // Negative: that many steps back; positive: the saved instance of that number.
    const qint64 depth = qint64(saved_.size());
    const qint64 index = which < 0 ? depth + which : qint64(which) - 1;
    if (index < 0 || index >= depth)
        return;
    dc_ = saved_[std::size_t(index)];
    saved_.resize(std::size_t(index));
    clipDirty_ = true;
}

void GdiCanvas::apply() {
    if (clipDirty_) {
        painter_.resetTransform();
        if (dc_.clip)
            painter_.setClipPath(*dc_.clip, Qt::ReplaceClip);
        else
            painter_.setClipping(false);
        clipDirty_ = false;
    }
    painter_.setTransform(dc_.world * pageToDevice() * deviceToImage_);
}

QPen GdiCanvas::pen() const {
    const GdiPen& p = dc_.pen;
    if (p.none)
        return Qt::NoPen;
    QPen pen(p.color);
    const QTransform t = painter_.transform();
    const double scale = std::sqrt(std::abs(t.determinant()));
    // Widths below a pixel draw as one pixel, as on the device.
    const bool cosmetic = !(p.width * scale >= 1.0);
    // QPen takes widths up to a few ten thousands; wider pens are stroked in pixels (draw).
    pen.setWidthF(cosmetic ? 0.0 : std::min(p.width, kMaxPenWidth));
    pen.setCosmetic(cosmetic);
    if (!p.dashes.isEmpty() && p.width > 0) {
        QList<qreal> pattern;
        for (qreal d : p.dashes)
            pattern << std::max(d / p.width, 0.1);
        if (pattern.size() % 2)
            pattern << pattern.last();
        pen.setDashPattern(pattern);
    } else {
        pen.setStyle(p.style);
    }
    pen.setCapStyle(p.cap);
    pen.setJoinStyle(p.join);
    pen.setMiterLimit(dc_.miterLimit / 2); // Qt measures the limit from half the width
    return pen;
}

QBrush GdiCanvas::qtBrush() const {
    const GdiBrush& b = dc_.brush;
    if (b.none)
        return Qt::NoBrush;
    if (!b.pattern.isNull()) {
        QBrush brush(b.pattern);
        // A pattern repeats in device pixels, whatever the mapping.
        brush.setTransform(painter_.transform().inverted());
        return brush;
    }
    return QBrush(b.color, b.style);
}

void GdiCanvas::draw(const QPainterPath& shapePath, bool fill, bool stroke) {
    apply();
    if (!reasonable(painter_.transform().mapRect(shapePath.controlPointRect())))
        return;
    QPainterPath path = shapePath;
    path.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill && !dc_.brush.none) {
        if (dc_.brush.style != Qt::SolidPattern && dc_.brush.pattern.isNull() && dc_.opaque)
            painter_.fillPath(path, dc_.bkColor); // a hatch on an opaque background
        painter_.fillPath(path, qtBrush());
    }
    if (stroke && !dc_.pen.none) {
        QPen p = pen();
        if ((dc_.pen.width <= kMaxPenWidth || p.isCosmetic()) && !lopsided(painter_.transform())) {
            painter_.strokePath(path, p);
        } else {
            // A pen wider than QPen takes, or a page stretched a thousand times more one way
            // than the other (the painter would cut its curves into countless pieces): stroked
            // in pixels, its width in pixels.
            const QTransform t = painter_.transform();
            if (!p.isCosmetic())
                p.setWidthF(
                    std::min(dc_.pen.width * std::sqrt(std::abs(t.determinant())), kMaxPenWidth));
            painter_.save();
            painter_.resetTransform();
            painter_.strokePath(t.map(path), p);
            painter_.restore();
        }
    }
}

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
    dc_.position = p;
}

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
    QPainterPath path(fromCurrent ? dc_.position : points.first());
    for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    shape(path, false, fromCurrent);
    if (fromCurrent)
        dc_.position = points.last();
}

void GdiCanvas::polybezier(const QPolygonF& points, bool fromCurrent) {
    const qsizetype first = fromCurrent ? 0 : 1;
    if (points.size() < first + 3)
        return;
    if (fromCurrent && dc_.inPath) {
        QPainterPath& path = figure();
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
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
    if (dc_.arcClockwise != flipped) {
        if (sweep >= 0)
            sweep -= 360;
    } else if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath path;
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

void GdiCanvas::text(QPointF at, const QString& string, const std::vector<double>& advances,
                     const QRectF& opaqueBox, bool fillBox) {
    apply();
    if (fillBox && reasonable(painter_.transform().mapRect(opaqueBox)))
        painter_.fillRect(opaqueBox.normalized(), dc_.bkColor);
    if (string.isEmpty() || !qGuiApp) // no fonts without the GUI application
        return;
    const QTransform t = painter_.transform();
    const QPointF ref = (dc_.textAlign & kTaUpdateCp) ? dc_.position : at;
    const QPointF o = t.map(ref);
    const QPointF ux = t.map(ref + QPointF(1, 0)) - o, uy = t.map(ref + QPointF(0, 1)) - o;
    const double sx = lengthOf(ux), sy = lengthOf(uy);
    if (!(sx > 0) || !(sy > 0) || !reasonable(QRectF(o, QSizeF(1, 1))))
        return;

    // Glyphs are laid out at 100 pixels and scaled, so that small sizes keep their proportions.
    constexpr double kProbe = 100;
    const GdiFont& gf = dc_.font;
    QFont font(familyOf(gf));
    font.setPixelSize(int(kProbe));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(gf.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(gf.italic);
    font.setUnderline(gf.underline);
    font.setStrikeOut(gf.strikeOut);
    QFontMetricsF probe(font);
    // Negative heights give the em, positive ones the whole cell; 0 is the default size.
    double em =
        gf.height < 0 ? -gf.height : gf.height * kProbe / (probe.ascent() + probe.descent());
    if (gf.height == 0)
        em = 12 / sy;
    const double pixels = em * sy; // the em in image pixels
    if (!(pixels > 0.3) || pixels > 20000)
        return;
    if (gf.width > 0 && probe.averageCharWidth() > 0) {
        const double natural = probe.averageCharWidth() * em / kProbe;
        font.setStretch(int(std::clamp(100 * gf.width / natural, 1.0, 4000.0)));
        probe = QFontMetricsF(font);
    }
    // Laid out in logical units, then mapped to pixels with the picture's own scale on each
    // axis: a picture stretched over the box stretches its text too.
    const double k = em / kProbe; // logical units a font unit
    double width = 0;
    if (advances.empty())
        width = probe.horizontalAdvance(string) * k;
    else
        for (double a : advances)
            width += a;

    double x = 0, y = 0;
    if ((dc_.textAlign & kTaCenter) == kTaCenter)
        x = -width / 2;
    else if (dc_.textAlign & kTaRight)
        x = -width;
    if ((dc_.textAlign & kTaBaseline) == kTaBaseline)
        y = 0;
    else if (dc_.textAlign & kTaBottom)
        y = -probe.descent() * k;
    else
        y = probe.ascent() * k;

    // The text's own frame (x along the baseline, y down the glyphs) in logical units: turned by
    // the escapement as seen on the device, and upright whichever way the mapping turns the y
    // axis; then mapped like every other shape, so a stretched picture stretches its text.
    const double upright = t.determinant() < 0 ? -1 : 1;
    painter_.save();
    painter_.setTransform(QTransform().rotate(-gf.escapement / 10.0) *
                          QTransform::fromScale(1, upright) *
                          QTransform::fromTranslate(ref.x(), ref.y()) * t);
    if (dc_.opaque && !fillBox)
        painter_.fillRect(
            QRectF(x, y - probe.ascent() * k, width, (probe.ascent() + probe.descent()) * k),
            dc_.bkColor);
    painter_.scale(k, k);
    // Glyphs are filled as outlines: Qt's glyph cache renders bitmaps of transformed glyphs
    // with FreeType, which fails (and Qt reads a null bitmap) for the sizes and shears that a
    // broken picture can ask for.
    QPainterPath glyphs;
    if (advances.empty()) {
        glyphs.addText(QPointF(x / k, y / k), font, string);
    } else {
        double pos = x;
        for (qsizetype i = 0; i < string.size(); ++i) {
            const bool pair = string[i].isHighSurrogate() && i + 1 < string.size();
            glyphs.addText(QPointF(pos / k, y / k), font, string.mid(i, pair ? 2 : 1));
            if (std::size_t(i) < advances.size())
                pos += advances[std::size_t(i)];
            if (pair && std::size_t(i + 1) < advances.size())
                pos += advances[std::size_t(i + 1)];
            i += pair ? 1 : 0;
        }
    }
    // Outlines carry no decorations: the lines are drawn as the font's metrics place them.
    if (gf.underline)
        glyphs.addRect(QRectF(x / k, y / k + probe.underlinePos(), width / k, probe.lineWidth()));
    if (gf.strikeOut)
        glyphs.addRect(QRectF(x / k, y / k - probe.strikeOutPos(), width / k, probe.lineWidth()));
    glyphs.setFillRule(Qt::WindingFill);
    painter_.fillPath(glyphs, dc_.textColor);
    painter_.restore();
    if (dc_.textAlign & kTaUpdateCp)
        dc_.position = ref + QPointF(width, 0);
}

void GdiCanvas::bitmap(const QRectF& target, const QImage& image, const QRectF& source) {
    apply();
    if (image.isNull() || !reasonable(painter_.transform().mapRect(target)))
        return;
    // Drawn at the pixels it covers from a copy resized here (metafile/Resample.h), so the
    // painter neither scales nor converts it on threads of its own.
    const QRect part = source.toAlignedRect().intersected(image.rect());
    if (part.isEmpty())
        return;
    if (!(source.width() > 0) || !(source.height() > 0))
        return;
    const QRectF placed = painter_.transform().mapRect(target);
    // No larger than the picture: what lies beyond it is cut off, and a copy that large would
    // cost time and memory for nothing (the painter stretches the rest).
    const auto side = [](double pixels, int most) {
        return pixels >= 1 ? int(std::min(std::ceil(pixels), double(most))) : 1;
    };
    const QSize size(side(part.width() * placed.width() / source.width(), image_.width()),
                     side(part.height() * placed.height() / source.height(), image_.height()));
    const QImage copy = resampled(image.copy(part), size);
    if (copy.isNull())
        return;
    const double kx = double(size.width()) / part.width(),
                 ky = double(size.height()) / part.height();
    const QRectF inCopy((source.x() - part.x()) * kx, (source.y() - part.y()) * ky,
                        source.width() * kx, source.height() * ky);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(target, copy, inCopy);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void GdiCanvas::blit(QRectF target, QImage image, QRectF source) {
    if (target.width() < 0 || target.height() < 0) {
        image = image.mirrored(target.width() < 0, target.height() < 0);
        if (target.width() < 0)
            source.moveLeft(image.width() - source.right());
        if (target.height() < 0)
            source.moveTop(image.height() - source.bottom());
        target = target.normalized();
    }
    bitmap(target, image, source.normalized());
}

void GdiCanvas::fillByRop(const QRectF& target, quint32 rop) {
    constexpr quint32 kPatCopy = 0x00F00021, kBlackness = 0x00000042, kWhiteness = 0x00FF0062;
    if (rop == kPatCopy)
        fillRect(target, 1);
    else if (rop == kBlackness)
        fillRect(target, 2);
    else if (rop == kWhiteness)
        fillRect(target, 3);
}

void GdiCanvas::fillRect(const QRectF& box, int rop) {
    apply();
    if (!reasonable(painter_.transform().mapRect(box)))
        return;
    if (rop == 1) {
        if (!dc_.brush.none)
            painter_.fillRect(box.normalized(), qtBrush());
    } else {
        painter_.fillRect(box.normalized(), rop == 2 ? Qt::black : Qt::white);
    }
}

void GdiCanvas::gradientRect(const QRectF& box, QColor from, QColor to, bool vertical) {
    apply();
    if (!reasonable(painter_.transform().mapRect(box)))
        return;
    QLinearGradient g(box.topLeft(), vertical ? box.bottomLeft() : box.topRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    painter_.fillRect(box, g);
}

void GdiCanvas::gradientTriangle(const QPolygonF& corners, QColor mean) {
    apply();
    if (!reasonable(painter_.transform().mapRect(corners.boundingRect())))
        return;
    QPainterPath path;
    path.addPolygon(corners);
    path.closeSubpath();
    painter_.fillPath(path, mean);
}

void GdiCanvas::beginPath() {
    dc_.inPath = true;
    dc_.path = QPainterPath();
}

void GdiCanvas::abortPath() {
    dc_.inPath = false;
    dc_.path = QPainterPath();
}

void GdiCanvas::closeFigure() {
    if (dc_.inPath)
        dc_.path.closeSubpath();
}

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

void GdiCanvas::combineClip(const QPainterPath& given, int mode) {
    // Path operations cost more than linearly in the elements: a clip more complex than any
    // drawing's stands as its bounds.
    constexpr int kMaxElements = 8192;
    QPainterPath imagePath = given;
    if (imagePath.elementCount() > kMaxElements) {
        imagePath = QPainterPath();
        imagePath.addRect(given.boundingRect());
    }
    if (dc_.clip && dc_.clip->elementCount() > kMaxElements) {
        const QRectF bounds = dc_.clip->boundingRect();
        dc_.clip = QPainterPath();
        dc_.clip->addRect(bounds);
    }
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), QSizeF(image_.size())));
    const QPainterPath current = dc_.clip ? *dc_.clip : whole;
    switch (mode) {
    case kRgnAnd:
        dc_.clip = current.intersected(imagePath);
        break;
    case kRgnOr:
        dc_.clip = dc_.clip ? current.united(imagePath) : whole;
        break;
    case kRgnXor:
        dc_.clip = current.united(imagePath).subtracted(current.intersected(imagePath));
        break;
    case kRgnDiff:
        dc_.clip = current.subtracted(imagePath);
        break;
    case kRgnCopy:
        dc_.clip = imagePath;
        break;
    default:
        return;
    }
    clipDirty_ = true;
}

void GdiCanvas::selectClipPath(int mode) {
    apply();
    QPainterPath path = dc_.path;
    path.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    dc_.inPath = false;
    dc_.path = QPainterPath();
    if (!reasonable(painter_.transform().mapRect(path.controlPointRect())))
        return;
    combineClip(painter_.transform().map(path), mode);
}

void GdiCanvas::selectClipPath(const QPainterPath& logical, int mode) {
    apply();
    if (!reasonable(painter_.transform().mapRect(logical.controlPointRect())))
        return;
    combineClip(painter_.transform().map(logical), mode);
}

void GdiCanvas::fillWith(const QPainterPath& logical, const GdiBrush& brush) {
    const GdiBrush selected = dc_.brush;
    dc_.brush = brush;
    draw(logical, true, false);
    dc_.brush = selected;
}

void GdiCanvas::fillDeviceRegion(const QPainterPath& device, const GdiBrush& brush) {
    apply();
    const QPainterPath image = deviceToImage_.map(device);
    if (brush.none || !reasonable(image.controlPointRect()))
        return;
    const GdiBrush selected = dc_.brush;
    dc_.brush = brush;
    painter_.save();
    painter_.resetTransform();
    painter_.fillPath(image, qtBrush());
    painter_.restore();
    dc_.brush = selected;
}

void GdiCanvas::intersectClipRect(const QRectF& box) {
    apply();
    QPainterPath path;
    path.addRect(box.normalized());
    combineClip(painter_.transform().map(path), kRgnAnd);
}

void GdiCanvas::excludeClipRect(const QRectF& box) {
    apply();
    QPainterPath path;
    path.addRect(box.normalized());
    combineClip(painter_.transform().map(path), kRgnDiff);
}

void GdiCanvas::offsetClip(QPointF by) {
    if (!dc_.clip)
        return;
    apply();
    const QTransform t = painter_.transform();
    const QPointF d = t.map(by) - t.map(QPointF(0, 0));
    dc_.clip->translate(d);
    clipDirty_ = true;
}

void GdiCanvas::selectClipRegion(const QPainterPath& deviceRegion, int mode) {
    combineClip(deviceToImage_.map(deviceRegion), mode);
}

void GdiCanvas::resetClip() {
    dc_.clip.reset();
    clipDirty_ = true;
}

} // namespace metafile
