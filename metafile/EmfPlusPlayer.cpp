#include "metafile/EmfPlusPlayer.h"

#include "metafile/EmfPlusFills.h"
#include "metafile/EmfPlusRecords.h"
#include "metafile/FontText.h"
#include "metafile/GdiCanvas.h"
#include "metafile/MetafileRender.h"
#include "metafile/Resample.h"
#include "platform/Limits.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <QtMath>

#include <cmath>

namespace metafile {
using namespace emfplus;

namespace {

constexpr double kMaxPenWidth = 10000; // QPen refuses widths from somewhere below 1e5
constexpr int kMaxClipElements = 8192;
constexpr std::size_t kMaxSaved = 4096;
constexpr int kMaxTextLines = 1000;
constexpr quint32 kMaxTextChars = 65536;
constexpr double kProbe = 100; // glyphs are laid out at this pixel size and scaled

// A drawing whose pixels lie this far off the image is a broken or hostile one: nothing of it
// would show, and stroking it would cost without end.
bool reasonable(const QRectF& imageBox) {
    constexpr double kFar = 1e6;
    return std::isfinite(imageBox.left()) && std::isfinite(imageBox.top()) &&
           std::isfinite(imageBox.right()) && std::isfinite(imageBox.bottom()) &&
           std::abs(imageBox.left()) < kFar && std::abs(imageBox.right()) < kFar &&
           std::abs(imageBox.top()) < kFar && std::abs(imageBox.bottom()) < kFar;
}

// A transform that stretches one axis a thousand times more than the other: the painter would
// cut the curves of a stroke into countless pieces.
bool lopsided(const QTransform& t) {
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    return !(std::min(sx, sy) * 1000 >= std::max(sx, sy));
}

// The EMF records that draw, or build the path of a drawing or of a clip; the others set state.
bool emfRecordDraws(quint32 type) {
    switch (type) {
    case 2: // PolyBezier, Polygon, Polyline, PolyBezierTo, PolylineTo, PolyPolyline, PolyPolygon
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 15: // SetPixel
    case 42: // Ellipse, Rectangle, RoundRect, Arc, Chord, Pie
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 54: // LineTo, ArcTo, PolyDraw
    case 55:
    case 56:
    case 59: // the path bracket, its drawings and its clip
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
    case 71: // FillRgn, FrameRgn, InvertRgn, PaintRgn
    case 72:
    case 73:
    case 74:
    case 76: // the bitmap records
    case 77:
    case 78:
    case 79:
    case 80:
    case 81:
    case 83: // text
    case 84:
    case 85: // the 16-bit shapes
    case 86:
    case 87:
    case 88:
    case 89:
    case 90:
    case 91:
    case 92:
    case 96: // PolyTextOut
    case 97:
    case 108: // SmallTextOut
    case 114: // AlphaBlend, TransparentBlt, GradientFill
    case 116:
    case 118:
        return true;
    default:
        return false;
    }
}

RecordReader partOf(RecordReader& r, quint64 at, quint64 length) {
    const QByteArrayView bytes = r.bytes(at, length);
    return RecordReader(bytes.data(), quint64(bytes.size()));
}

QPainterPath rectsPath(const std::vector<QRectF>& rects) {
    QPainterPath p;
    for (const QRectF& rect : rects)
        p.addRect(rect.normalized());
    return p;
}

// GDI+ measures the angles of arcs clockwise on the ellipse itself; Qt counter-clockwise on the
// circle the ellipse is stretched from.
QPainterPath arcPath(const QRectF& box, double start, double sweep, bool pie) {
    QPainterPath p;
    const QRectF b = box.normalized();
    const double rx = b.width() / 2, ry = b.height() / 2;
    const auto parametric = [&](double degrees) {
        const double a = qDegreesToRadians(degrees);
        return qRadiansToDegrees(std::atan2(rx * std::sin(a), ry * std::cos(a)));
    };
    double from = parametric(start), span = sweep;
    if (std::abs(sweep) < 360) {
        double to = parametric(start + sweep);
        span = to - from;
        if (sweep > 0 && span < 0)
            span += 360;
        if (sweep < 0 && span > 0)
            span -= 360;
    } else {
        span = sweep > 0 ? 360 : -360;
    }
    if (pie)
        p.moveTo(b.center());
    else
        p.arcMoveTo(b, -from);
    p.arcTo(b, -from, -span);
    if (pie)
        p.closeSubpath();
    return p;
}

// A cardinal spline through the points as Bezier curves: each control point a third of the
// tension along the chord of the point's neighbours.
QPainterPath curvePath(const QPolygonF& pts, double tension, bool closed, int first = 0,
                       int segments = -1) {
    QPainterPath p;
    const int n = int(pts.size());
    if (n < 2)
        return p;
    const auto at = [&](int i) {
        if (closed)
            return pts[((i % n) + n) % n];
        return pts[std::clamp(i, 0, n - 1)];
    };
    const int total = closed ? n : n - 1;
    if (segments < 0)
        segments = total - first;
    segments = std::clamp(segments, 0, total - std::clamp(first, 0, total));
    const double k = tension / 3;
    p.moveTo(at(first));
    for (int i = first; i < first + segments; ++i) {
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) * k;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) * k;
        p.cubicTo(c1, c2, at(i + 1));
    }
    if (closed)
        p.closeSubpath();
    return p;
}

bool finiteNumber(double v) {
    return std::isfinite(v) && std::abs(v) < 1e12;
}

} // namespace

EmfPlusPlayer::EmfPlusPlayer(GdiCanvas& canvas)
    : canvas_(canvas) {}

bool EmfPlusPlayer::playsEmfRecord(quint32 type) const {
    if (!playing_ || getDc_)
        return true;
    if (emfRecordDraws(type))
        return dual_ && fallback_;
    return dual_;
}

void EmfPlusPlayer::comment(RecordReader& r) {
    const quint32 dataSize = r.u32(8);
    if (r.bad() || dataSize < 4 || !r.fits(12, dataSize) || r.u32(12) != kCommentIdentifier)
        return;
    const quint64 end = 12 + quint64(dataSize);
    quint64 at = 16;
    while (at + kRecordHeaderSize <= end) {
        const quint16 type = r.u16(at), flags = r.u16(at + 2);
        const quint32 size = r.u32(at + 4), data = r.u32(at + 8);
        if (r.bad() || size < kRecordHeaderSize || size > end - at ||
            data > size - kRecordHeaderSize)
            return;
        RecordReader record = partOf(r, at + kRecordHeaderSize, data);
        at += size;
        if (!seenHeader_) {
            // EMF+ is drawn only when its first record is a valid header.
            seenHeader_ = true;
            playing_ = type == kHeader && header(flags, record);
            if (!playing_)
                return;
            continue;
        }
        if (!playing_)
            return;
        if (type == kGetDc) {
            getDc_ = true;
            continue;
        }
        getDc_ = false;
        switch (play(type, flags, record)) {
        case Outcome::State:
            break;
        case Outcome::Drawn:
            fallback_ = false;
            break;
        case Outcome::NotDrawn:
            fallback_ = true;
            break;
        }
    }
}

bool EmfPlusPlayer::header(quint16 flags, RecordReader& r) {
    const quint32 dpiX = r.u32(8), dpiY = r.u32(12);
    if (r.bad())
        return false;
    dual_ = flags & kDualFlag;
    const auto dpi = [](quint32 v) { return v >= 1 && v <= 100000 ? double(v) : 96.0; };
    dpiX_ = dpi(dpiX);
    dpiY_ = dpi(dpiY);
    return true;
}

double EmfPlusPlayer::unitPixels(quint32 unit, bool vertical) const {
    const double dpi = vertical ? dpiY_ : dpiX_;
    switch (unit) {
    case 3: // point
        return dpi / 72;
    case 4: // inch
        return dpi;
    case 5: // document: 1/300 inch
        return dpi / 300;
    case 6: // millimetre
        return dpi / 25.4;
    default: // world, display, pixel
        return 1;
    }
}

QTransform EmfPlusPlayer::pageTransform() const {
    return QTransform::fromScale(state_.pageScale * unitPixels(state_.pageUnit, false),
                                 state_.pageScale * unitPixels(state_.pageUnit, true));
}

QTransform EmfPlusPlayer::worldToImage() const {
    // EMF+ device pixels are the EMF header's device units: programs place the frame in
    // millimetres from the device's own size, whatever resolution the EMF+ header gives (which
    // converts points, inches and millimetres to pixels).
    return state_.world * state_.container * pageTransform() * canvas_.deviceToImage();
}

void EmfPlusPlayer::multiplyWorld(const QTransform& t, quint16 flags) {
    const QTransform world = (flags & kAppendFlag) ? state_.world * t : t * state_.world;
    if (world.isInvertible())
        state_.world = world;
}

void EmfPlusPlayer::combineClip(const QPainterPath& given, int mode) {
    // Path operations cost more than linearly in the elements: a clip more complex than any
    // drawing's stands as its bounds.
    QPainterPath path = given;
    if (path.elementCount() > kMaxClipElements) {
        path = QPainterPath();
        path.addRect(given.boundingRect());
    }
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), QSizeF(canvas_.image().size())));
    QPainterPath current = state_.clip ? *state_.clip : whole;
    if (current.elementCount() > kMaxClipElements) {
        const QRectF bounds = current.boundingRect();
        current = QPainterPath();
        current.addRect(bounds);
    }
    switch (mode) {
    case 0:
        state_.clip = path;
        break;
    case 1:
        state_.clip = current.intersected(path);
        break;
    case 2:
        state_.clip = state_.clip ? current.united(path) : whole;
        break;
    case 3:
        state_.clip = current.united(path).subtracted(current.intersected(path));
        break;
    case 4:
        state_.clip = current.subtracted(path);
        break;
    case 5:
        state_.clip = path.subtracted(current);
        break;
    default:
        break;
    }
}

void EmfPlusPlayer::save(quint32 index) {
    if (saved_.size() < kMaxSaved)
        saved_.emplace_back(index, state_);
}

void EmfPlusPlayer::restore(quint32 index) {
    // The state saved under that index comes back, and every one saved after it is dropped.
    for (std::size_t i = saved_.size(); i-- > 0;) {
        if (saved_[i].first == index) {
            state_ = saved_[i].second;
            saved_.resize(i);
            return;
        }
    }
}

template <typename T> const T* EmfPlusPlayer::get(quint32 id) const {
    return id < objects_.size() ? std::get_if<T>(&objects_[id]) : nullptr;
}

std::optional<QBrush> EmfPlusPlayer::brushOf(quint16 flags, quint32 value,
                                             QColor* background) const {
    if (flags & kSolidColorFlag)
        return QBrush(argb(value));
    const Brush* brush = get<Brush>(value);
    if (!brush)
        return std::nullopt;
    if (background)
        *background = brush->background;
    return brush->fill;
}

std::optional<QPen> EmfPlusPlayer::penOf(const Pen& p, const QTransform& t) const {
    // A pen's width is in world units, or in a unit of its own taken through the page.
    double width = p.width;
    if (p.unit != 0)
        width = p.width * unitPixels(p.unit, false) /
                (state_.pageScale * unitPixels(state_.pageUnit, false));
    const double scale = std::sqrt(std::abs(t.determinant()));
    // Widths below a pixel draw as one pixel, as on the device.
    const bool cosmetic = !(width * scale >= 1.0);
    QPen pen(p.brush, cosmetic ? 0.0 : std::min(width, kMaxPenWidth), Qt::SolidLine, p.cap, p.join);
    pen.setCosmetic(cosmetic);
    if (!p.dashes.isEmpty()) {
        pen.setDashPattern(p.dashes);
        pen.setDashOffset(p.dashOffset);
    }
    pen.setMiterLimit(p.miterLimit / 2);
    return pen;
}

QPainter& EmfPlusPlayer::begin(const QTransform& t) {
    QPainter& p = canvas_.painter();
    p.save();
    p.resetTransform();
    if (state_.clip)
        p.setClipPath(*state_.clip, Qt::ReplaceClip);
    else
        p.setClipping(false);
    p.setTransform(t);
    p.setRenderHint(QPainter::Antialiasing, state_.antialias);
    return p;
}

void EmfPlusPlayer::end() {
    canvas_.painter().restore();
}

bool EmfPlusPlayer::paint(const QPainterPath& path, const QBrush* brush, QColor background,
                          const Pen* pen) {
    const QTransform t = worldToImage();
    if (!reasonable(t.mapRect(path.controlPointRect())))
        return true; // nothing of it would show
    const QSize size = canvas_.image().size();
    if (brush) {
        if (background.isValid() && background.alpha() != 0) {
            const QBrush behind(background);
            paint(path, &behind, QColor(), nullptr);
        }
        // Opaque colours go to the painter; other brushes are composed in pixels here.
        if (isSolid(*brush)) {
            begin(t).fillPath(path, brush->color());
            end();
        } else {
            composeOver(canvas_.image(), fillCoverage(path, t, size, state_.clip, state_.antialias),
                        brushPixels(*brush, t));
        }
    }
    if (pen) {
        const std::optional<QPen> qpen = penOf(*pen, t);
        if (!qpen)
            return true;
        QPainterPath stroked = path;
        QTransform through = t;
        QPen used = *qpen;
        if (lopsided(t)) {
            // Stroked in pixels, its width in pixels: the painter would cut the curves of a
            // page stretched a thousand times more one way than the other into countless pieces.
            if (!used.isCosmetic())
                used.setWidthF(
                    std::min(used.widthF() * std::sqrt(std::abs(t.determinant())), kMaxPenWidth));
            stroked = t.map(path);
            through = QTransform();
        }
        if (isSolid(used.brush())) {
            begin(through).strokePath(stroked, used);
            end();
        } else {
            composeOver(canvas_.image(), strokeCoverage(stroked, through, used, size, state_.clip),
                        brushPixels(used.brush(), t));
        }
    }
    return true;
}

bool EmfPlusPlayer::fill(const QPainterPath& path, quint16 flags, quint32 brushValue) {
    QColor background;
    const std::optional<QBrush> brush = brushOf(flags, brushValue, &background);
    if (!brush)
        return false;
    return paint(path, &*brush, background, nullptr);
}

bool EmfPlusPlayer::stroke(const QPainterPath& path, quint32 penId) {
    const Pen* pen = get<Pen>(penId);
    if (!pen)
        return false;
    return paint(path, nullptr, QColor(), pen);
}

bool EmfPlusPlayer::clear(QColor color) {
    // Every pixel inside the clip becomes the colour, whatever was there.
    QImage& image = canvas_.image();
    const QRgb to = qPremultiply(color.rgba());
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), QSizeF(image.size())));
    const Coverage covered = fillCoverage(whole, QTransform(), image.size(), state_.clip);
    if (covered.empty())
        return true;
    for (int y = covered.box.top(); y <= covered.box.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* mask =
            reinterpret_cast<const QRgb*>(covered.mask.constScanLine(y - covered.box.top()));
        for (int x = covered.box.left(); x <= covered.box.right(); ++x) {
            const int k = qAlpha(mask[x - covered.box.left()]);
            const auto lerp = [k](int u, int v) { return (u * (255 - k) + v * k + 127) / 255; };
            const QRgb was = row[x];
            row[x] = qRgba(lerp(qRed(was), qRed(to)), lerp(qGreen(was), qGreen(to)),
                           lerp(qBlue(was), qBlue(to)), lerp(qAlpha(was), qAlpha(to)));
        }
    }
    return true;
}

bool EmfPlusPlayer::image(quint32 id, RecordReader& r, quint64 srcAt, const QPolygonF& corners) {
    const Image* object = get<Image>(id);
    const std::optional<QRectF> source = readRect(r, srcAt, false);
    if (!object || !source || corners.size() != 3)
        return false;
    const QPointF p0 = corners[0], p1 = corners[1], p2 = corners[2];
    const QTransform toImage = worldToImage();
    if (!reasonable(toImage.mapRect(corners.boundingRect())))
        return true;
    QImage bitmap = object->bitmap;
    QRectF src = *source;
    if (bitmap.isNull()) {
        // A metafile inside: drawn at the pixels it covers, a bounded number of levels deep.
        static int depth = 0;
        if (depth >= 2 || object->metafile.isEmpty())
            return false;
        const double w = std::hypot(toImage.map(p1).x() - toImage.map(p0).x(),
                                    toImage.map(p1).y() - toImage.map(p0).y());
        const double h = std::hypot(toImage.map(p2).x() - toImage.map(p0).x(),
                                    toImage.map(p2).y() - toImage.map(p0).y());
        const QSize device(canvas_.image().width(), canvas_.image().height());
        const QSize size(std::clamp(int(std::ceil(w)), 1, device.width() * 2),
                         std::clamp(int(std::ceil(h)), 1, device.height() * 2));
        ++depth;
        bitmap = object->metafileIsWmf ? renderWmf(object->metafile, size)
                                       : renderEmf(object->metafile, size);
        --depth;
        if (bitmap.isNull())
            return false;
        src = QRectF(QPointF(0, 0), QSizeF(size));
    }
    if (!(src.width() != 0) || !(src.height() != 0))
        return true;
    // Source pixels to world units: the source rectangle onto the parallelogram of the corners
    // (upper left, upper right, lower left).
    const QPointF ux = (p1 - p0) / src.width(), uy = (p2 - p0) / src.height();
    const QTransform fromSource(ux.x(), ux.y(), uy.x(), uy.y(),
                                p0.x() - src.x() * ux.x() - src.y() * uy.x(),
                                p0.y() - src.x() * ux.y() - src.y() * uy.y());
    const QTransform full = fromSource * toImage;
    const QRect part = src.normalized().toAlignedRect().intersected(bitmap.rect());
    if (part.isEmpty())
        return true;
    // Resized here to the pixels it covers, so that the painter neither scales nor converts it
    // on threads of its own; no larger than the picture.
    const QSize device(canvas_.image().width(), canvas_.image().height());
    const int most = std::max(device.width(), device.height());
    const auto side = [most](double pixels) {
        return pixels >= 1 ? int(std::min(std::ceil(pixels), double(most))) : 1;
    };
    const QPointF ax = full.map(QPointF(1, 0)) - full.map(QPointF(0, 0));
    const QPointF ay = full.map(QPointF(0, 1)) - full.map(QPointF(0, 0));
    const QSize size(side(std::hypot(ax.x(), ax.y()) * part.width()),
                     side(std::hypot(ay.x(), ay.y()) * part.height()));
    const QImage copy = resampled(bitmap.copy(part), size);
    if (copy.isNull())
        return true;
    // Composed in pixels: the painter hands a bitmap under a transform or a clip to its threads.
    const QTransform copyToImage = QTransform::fromScale(double(part.width()) / size.width(),
                                                         double(part.height()) / size.height()) *
                                   QTransform::fromTranslate(part.x(), part.y()) * full;
    QPainterPath placed;
    placed.addRect(QRectF(QPointF(0, 0), QSizeF(size)));
    composeOver(
        canvas_.image(),
        fillCoverage(placed, copyToImage, canvas_.image().size(), state_.clip, state_.antialias),
        bitmapPixels(copy, copyToImage));
    return true;
}

double EmfPlusPlayer::fontEm(const Font& font) const {
    if (font.unit == 0)
        return font.emSize;
    return font.emSize * unitPixels(font.unit, true) /
           (state_.pageScale * unitPixels(state_.pageUnit, true));
}

namespace {

QFont probeFont(const Font& f) {
    QFont font(f.family.isEmpty() ? QStringLiteral("Liberation Sans") : f.family);
    font.setPixelSize(int(kProbe));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight((f.style & 1) ? QFont::Bold : QFont::Normal);
    font.setItalic(f.style & 2);
    return font;
}

// Outlines carry no decorations: the lines are drawn as the font's metrics place them.
void decorate(QPainterPath& glyphs, const Font& f, const QFontMetricsF& m, QPointF baseline,
              double width) {
    if (f.style & 4)
        glyphs.addRect(QRectF(baseline.x(), baseline.y() + m.underlinePos(), width, m.lineWidth()));
    if (f.style & 8)
        glyphs.addRect(QRectF(baseline.x(), baseline.y() - m.strikeOutPos(), width, m.lineWidth()));
}

} // namespace

bool EmfPlusPlayer::drawGlyphs(const QPainterPath& glyphs, const QBrush& brush, const QTransform& t,
                               const QRectF* clipRect) {
    if (!reasonable(t.mapRect(glyphs.controlPointRect())))
        return true;
    if (isSolid(brush)) {
        QPainter& p = begin(t);
        if (clipRect)
            p.setClipRect(*clipRect, state_.clip ? Qt::IntersectClip : Qt::ReplaceClip);
        p.fillPath(glyphs, brush.color());
        end();
        return true;
    }
    QPainterPath shape = glyphs;
    if (clipRect && glyphs.elementCount() <= kMaxClipElements) {
        QPainterPath box;
        box.addRect(*clipRect);
        shape = glyphs.intersected(box);
    }
    composeOver(canvas_.image(), fillCoverage(shape, t, canvas_.image().size(), state_.clip),
                brushPixels(brush, t));
    return true;
}

bool EmfPlusPlayer::string(quint16 flags, RecordReader& r) {
    const Font* font = get<Font>(flags & 0xFF);
    const quint32 brushValue = r.u32(0), formatId = r.u32(4), length = r.u32(8);
    const std::optional<QRectF> layout = readRect(r, 12, false);
    if (r.bad() || !font || !layout || !r.fitsArray(28, length, 2))
        return false;
    const std::optional<QBrush> brush = brushOf(flags, brushValue, nullptr);
    if (!brush)
        return false;
    if (!qGuiApp) // no fonts without the GUI application
        return true;
    const StringFormat format =
        get<StringFormat>(formatId) ? *get<StringFormat>(formatId) : StringFormat{};
    // No layout takes more characters than a picture shows.
    QString text = decodeUtf16Text(r.bytes(28, quint64(std::min(length, kMaxTextChars)) * 2));
    chopTrailingZeros(text);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const double em = fontEm(*font);
    const QTransform toImage = worldToImage();
    const double pixels = em * std::sqrt(std::abs(toImage.determinant()));
    if (text.isEmpty() || !(pixels > 0.3) || pixels > 20000)
        return true;

    const QFont qfont = probeFont(*font);
    const QFontMetricsF m(qfont);
    const double k = em / kProbe; // world units a font unit
    const double lead = format.leadingMargin * kProbe, trail = format.trailingMargin * kProbe;
    const double boxW = layout->width() / k, boxH = layout->height() / k;
    const bool wraps = layout->width() > 0 && !(format.flags & 0x1000);
    const double lineWidth = std::max(boxW - lead - trail, 1.0);
    QTextLayout lines(text, qfont);
    QTextOption option;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    lines.setTextOption(option);
    lines.setCacheEnabled(true);
    lines.beginLayout();
    std::vector<QTextLine> laid;
    double height = 0;
    while (laid.size() < std::size_t(kMaxTextLines)) {
        QTextLine line = lines.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wraps ? lineWidth : 1e6);
        line.setPosition(QPointF(0, height));
        height += m.lineSpacing();
        laid.push_back(line);
    }
    lines.endLayout();

    double top = 0;
    if (format.lineAlign == 1)
        top = layout->height() > 0 ? (boxH - height) / 2 : -height / 2;
    else if (format.lineAlign == 2)
        top = layout->height() > 0 ? boxH - height : -height;
    QPainterPath glyphs;
    for (const QTextLine& line : laid) {
        const double natural = line.naturalTextWidth();
        double x = lead;
        if (format.align == 1)
            x = layout->width() > 0 ? lead + (lineWidth - natural) / 2 : -natural / 2;
        else if (format.align == 2)
            x = layout->width() > 0 ? boxW - trail - natural : -natural;
        const QPointF baseline(x, top + line.y() + m.ascent());
        glyphs.addText(baseline, qfont, text.mid(line.textStart(), line.textLength()));
        decorate(glyphs, *font, m, baseline, natural);
    }
    glyphs.setFillRule(Qt::WindingFill);
    const QTransform t =
        QTransform::fromScale(k, k) * QTransform::fromTranslate(layout->x(), layout->y()) * toImage;
    // The layout rectangle clips the text unless the format says otherwise.
    const QRectF box(0, 0, boxW, boxH);
    const bool clips = layout->width() > 0 && layout->height() > 0 && !(format.flags & 0x4000);
    return drawGlyphs(glyphs, *brush, t, clips ? &box : nullptr);
}

bool EmfPlusPlayer::driverString(quint16 flags, RecordReader& r) {
    const Font* font = get<Font>(flags & 0xFF);
    const quint32 brushValue = r.u32(0), options = r.u32(4), matrixPresent = r.u32(8),
                  count = r.u32(12);
    if (r.bad() || !font || !r.fitsArray(16, count, 2))
        return false;
    // Glyph numbers of the writer's font mean nothing in another font: only characters are
    // drawn from EMF+.
    if (!(options & kDriverCmapLookup))
        return false;
    const std::optional<QBrush> brush = brushOf(flags, brushValue, nullptr);
    if (!brush)
        return false;
    const quint64 positionsAt = 16 + quint64(count) * 2;
    const QPolygonF positions = readPoints(r, positionsAt, count, 0);
    if (count == 0)
        return true;
    if (positions.size() != qsizetype(count))
        return false;
    QTransform matrix;
    if (matrixPresent) {
        const std::optional<QTransform> m = readMatrix(r, positionsAt + quint64(count) * 8);
        if (!m)
            return false;
        matrix = *m;
    }
    if (!qGuiApp)
        return true;
    const QString text = decodeUtf16Text(r.bytes(16, quint64(std::min(count, kMaxTextChars)) * 2));
    const double em = fontEm(*font);
    const QTransform toImage = matrix * worldToImage();
    const double pixels = em * std::sqrt(std::abs(toImage.determinant()));
    if (!(pixels > 0.3) || pixels > 20000)
        return true;
    const QFont qfont = probeFont(*font);
    const QFontMetricsF m(qfont);
    const double k = em / kProbe;
    QPainterPath glyphs;
    if (options & kDriverRealizedAdvance) {
        const QPointF at = positions.first() / k;
        glyphs.addText(at, qfont, text);
        decorate(glyphs, *font, m, at, m.horizontalAdvance(text));
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            glyphs.addText(positions[i] / k, qfont, text.mid(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
        }
        if (font->style & 12)
            decorate(glyphs, *font, m, positions.first() / k,
                     (positions.last().x() - positions.first().x()) / k +
                         m.horizontalAdvance(text.right(1)));
    }
    glyphs.setFillRule(Qt::WindingFill);
    return drawGlyphs(glyphs, *brush, QTransform::fromScale(k, k) * toImage, nullptr);
}

void EmfPlusPlayer::object(quint16 flags, RecordReader& r) {
    const quint8 id = flags & 0xFF, type = (flags >> 8) & 0x7F;
    if (id >= objects_.size())
        return;
    // A large object comes in pieces: each but the last starts with the whole size.
    if (flags & kContinuedFlag) {
        const quint32 total = r.u32(0);
        const QByteArrayView piece = r.bytes(4, r.size() - std::min<quint64>(4, r.size()));
        if (r.bad() || total > platform::kMaxPictureFileBytes) {
            pending_.reset();
            return;
        }
        if (!pending_ || pending_->id != id || pending_->type != type || pending_->total != total)
            pending_ = Pending{id, type, total, {}};
        pending_->data.append(piece.data(), piece.size());
        if (quint64(pending_->data.size()) > total)
            pending_.reset();
        return;
    }
    const QByteArrayView whole = r.bytes(0, r.size());
    if (pending_ && pending_->id == id && pending_->type == type) {
        QByteArray joined = pending_->data;
        pending_.reset();
        joined.append(whole.data(), whole.size());
        objects_[id] = readObject(type, joined);
        return;
    }
    pending_.reset();
    objects_[id] = readObject(type, whole);
}

EmfPlusPlayer::Outcome EmfPlusPlayer::play(quint16 type, quint16 flags, RecordReader& r) {
    const auto drawn = [](bool ok) { return ok ? Outcome::Drawn : Outcome::NotDrawn; };
    const bool compressed = flags & kCompressedFlag;
    const quint32 objectId = flags & 0xFF;
    const auto rects = [&](quint64 countAt) -> std::optional<std::vector<QRectF>> {
        const quint32 count = r.u32(countAt);
        if (r.bad() || !r.fitsArray(countAt + 4, count, compressed ? 8 : 16))
            return std::nullopt;
        std::vector<QRectF> out;
        out.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            const std::optional<QRectF> rect =
                readRect(r, countAt + 4 + quint64(i) * (compressed ? 8 : 16), compressed);
            if (!rect)
                return std::nullopt;
            out.push_back(*rect);
        }
        return out;
    };
    const auto points = [&](quint64 countAt) {
        const quint32 count = r.u32(countAt);
        return r.bad() ? QPolygonF() : readPoints(r, countAt + 4, count, flags);
    };
    const auto polygonPath = [](const QPolygonF& polygon, bool close) {
        QPainterPath p;
        p.addPolygon(polygon);
        if (close)
            p.closeSubpath();
        return p;
    };
    const auto tension = [&](quint64 at) {
        const double t = r.f32(at);
        return finiteNumber(t) ? std::clamp(t, 0.0, 10.0) : 0.5;
    };

    switch (type) {
    case kHeader:
    case kEndOfFile:
    case kComment:
    case kSetRenderingOrigin:
    case kSetTextRenderingHint:
    case kSetTextContrast:
    case kSetInterpolationMode:
    case kSetPixelOffsetMode:
    case kSetCompositingQuality:
    case kSetCompositingMode: // drawn over: a copy differs only where the source is not opaque
        return Outcome::State;
    case kSetAntiAliasMode:
        state_.antialias = flags & kAntiAliasFlag;
        return Outcome::State;
    case kObject:
        object(flags, r);
        return Outcome::State;
    case kClear:
        return drawn(!r.bad() && r.size() >= 4 && clear(argb(r.u32(0))));
    case kFillRects: {
        const std::optional<std::vector<QRectF>> boxes = rects(4);
        return drawn(boxes && fill(rectsPath(*boxes), flags, r.u32(0)));
    }
    case kDrawRects: {
        const std::optional<std::vector<QRectF>> boxes = rects(0);
        return drawn(boxes && stroke(rectsPath(*boxes), objectId));
    }
    case kFillPolygon: {
        const QPolygonF polygon = points(4);
        return drawn(!polygon.isEmpty() && fill(polygonPath(polygon, true), flags, r.u32(0)));
    }
    case kDrawLines: {
        const QPolygonF line = points(0);
        return drawn(!line.isEmpty() &&
                     stroke(polygonPath(line, (flags & kClosedFlag) != 0), objectId));
    }
    case kFillEllipse:
    case kDrawEllipse: {
        const bool filled = type == kFillEllipse;
        const std::optional<QRectF> box = readRect(r, filled ? 4 : 0, compressed);
        if (!box)
            return Outcome::NotDrawn;
        QPainterPath p;
        p.addEllipse(box->normalized());
        return drawn(filled ? fill(p, flags, r.u32(0)) : stroke(p, objectId));
    }
    case kFillPie:
    case kDrawPie:
    case kDrawArc: {
        const quint64 at = type == kFillPie ? 4 : 0;
        const double start = r.f32(at), sweep = r.f32(at + 4);
        const std::optional<QRectF> box = readRect(r, at + 8, compressed);
        if (!box || !finiteNumber(start) || !finiteNumber(sweep))
            return Outcome::NotDrawn;
        const QPainterPath p = arcPath(*box, start, sweep, type != kDrawArc);
        return drawn(type == kFillPie ? fill(p, flags, r.u32(0)) : stroke(p, objectId));
    }
    case kFillRegion: {
        const Region* region = get<Region>(objectId);
        if (!region || r.bad() || r.size() < 4)
            return Outcome::NotDrawn;
        if (!region->infinite)
            return drawn(fill(region->path, flags, r.u32(0)));
        QPainterPath whole;
        whole.addRect(worldToImage().inverted().mapRect(
            QRectF(0, 0, canvas_.image().width(), canvas_.image().height())));
        return drawn(fill(whole, flags, r.u32(0)));
    }
    case kFillPath: {
        const Path* path = get<Path>(objectId);
        return drawn(path && r.size() >= 4 && fill(path->path, flags, r.u32(0)));
    }
    case kDrawPath: {
        const Path* path = get<Path>(objectId);
        return drawn(path && r.size() >= 4 && stroke(path->path, r.u32(0)));
    }
    case kFillClosedCurve: {
        const QPolygonF pts = points(8);
        if (pts.isEmpty())
            return Outcome::NotDrawn;
        QPainterPath p = curvePath(pts, tension(4), true);
        p.setFillRule((flags & kWindingFlag) ? Qt::WindingFill : Qt::OddEvenFill);
        return drawn(fill(p, flags, r.u32(0)));
    }
    case kDrawClosedCurve: {
        const QPolygonF pts = points(4);
        return drawn(!pts.isEmpty() && stroke(curvePath(pts, tension(0), true), objectId));
    }
    case kDrawCurve: {
        const quint32 offset = r.u32(4), segments = r.u32(8);
        const QPolygonF pts = points(12);
        if (pts.isEmpty() || offset > quint32(pts.size()) || segments > quint32(pts.size()))
            return Outcome::NotDrawn;
        return drawn(
            stroke(curvePath(pts, tension(0), false, int(offset), int(segments)), objectId));
    }
    case kDrawBeziers: {
        const QPolygonF pts = points(0);
        if (pts.size() < 4)
            return drawn(false);
        QPainterPath p(pts[0]);
        for (qsizetype i = 1; i + 2 < pts.size(); i += 3)
            p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        return drawn(stroke(p, objectId));
    }
    case kDrawImage: {
        const std::optional<QRectF> dest = readRect(r, 24, compressed);
        if (!dest)
            return Outcome::NotDrawn;
        return drawn(image(objectId, r, 8,
                           QPolygonF({dest->topLeft(), dest->topRight(), dest->bottomLeft()})));
    }
    case kDrawImagePoints: {
        const QPolygonF corners = points(24);
        return drawn(corners.size() == 3 && image(objectId, r, 8, corners));
    }
    case kDrawString:
        return drawn(string(flags, r));
    case kDrawDriverString:
        return drawn(driverString(flags, r));
    case kSave:
        save(r.u32(0));
        return Outcome::State;
    case kRestore:
    case kEndContainer:
        restore(r.u32(0));
        return Outcome::State;
    case kBeginContainerNoParams:
        save(r.u32(0));
        state_.container = state_.world * state_.container;
        state_.world = QTransform();
        return Outcome::State;
    case kBeginContainer: {
        const std::optional<QRectF> dest = readRect(r, 0, false), src = readRect(r, 16, false);
        const quint32 index = r.u32(32);
        if (r.bad() || !dest || !src || src->width() == 0 || src->height() == 0)
            return Outcome::State;
        save(index);
        // The container's own units: its source rectangle onto the destination one.
        const QTransform map =
            QTransform::fromTranslate(-src->x(), -src->y()) *
            QTransform::fromScale(dest->width() / src->width(), dest->height() / src->height()) *
            QTransform::fromTranslate(dest->x(), dest->y());
        if (map.isInvertible()) {
            state_.container = map * state_.world * state_.container;
            state_.world = QTransform();
        }
        return Outcome::State;
    }
    case kSetWorldTransform:
        if (const std::optional<QTransform> m = readMatrix(r, 0))
            state_.world = *m;
        return Outcome::State;
    case kResetWorldTransform:
        state_.world = QTransform();
        return Outcome::State;
    case kMultiplyWorldTransform:
        if (const std::optional<QTransform> m = readMatrix(r, 0))
            multiplyWorld(*m, flags);
        return Outcome::State;
    case kTranslateWorldTransform:
    case kScaleWorldTransform: {
        const double a = r.f32(0), b = r.f32(4);
        if (r.bad() || !finiteNumber(a) || !finiteNumber(b))
            return Outcome::State;
        multiplyWorld(type == kTranslateWorldTransform ? QTransform::fromTranslate(a, b)
                                                       : QTransform::fromScale(a, b),
                      flags);
        return Outcome::State;
    }
    case kRotateWorldTransform: {
        const double angle = r.f32(0);
        if (!r.bad() && finiteNumber(angle))
            multiplyWorld(QTransform().rotate(angle), flags);
        return Outcome::State;
    }
    case kSetPageTransform: {
        const double scale = r.f32(0);
        if (!r.bad() && finiteNumber(scale) && scale > 1e-6) {
            state_.pageUnit = flags & 0xFF;
            state_.pageScale = scale;
        }
        return Outcome::State;
    }
    case kResetClip:
        state_.clip.reset();
        return Outcome::State;
    case kSetClipRect:
    case kSetClipPath:
    case kSetClipRegion: {
        const int mode = (flags >> 8) & 0xF;
        QPainterPath world;
        bool infinite = false;
        if (type == kSetClipRect) {
            const std::optional<QRectF> box = readRect(r, 0, false);
            if (!box)
                return Outcome::State;
            world.addRect(box->normalized());
        } else if (type == kSetClipPath) {
            const Path* path = get<Path>(objectId);
            if (!path)
                return Outcome::NotDrawn;
            world = path->path;
        } else {
            const Region* region = get<Region>(objectId);
            if (!region)
                return Outcome::NotDrawn;
            world = region->path;
            infinite = region->infinite;
        }
        const QTransform t = worldToImage();
        QPainterPath inImage;
        if (infinite)
            inImage.addRect(QRectF(0, 0, canvas_.image().width(), canvas_.image().height()));
        else if (reasonable(t.mapRect(world.controlPointRect())))
            inImage = t.map(world);
        else { // beyond the picture: what of it lies on the picture, as far as a clip goes
            QPainterPath frame;
            frame.addRect(
                QRectF(-1, -1, canvas_.image().width() + 2, canvas_.image().height() + 2));
            QPainterPath mapped = t.map(world);
            if (mapped.elementCount() > kMaxClipElements) {
                const QRectF bounds = mapped.boundingRect();
                mapped = QPainterPath();
                mapped.addRect(bounds);
            }
            inImage = mapped.intersected(frame);
        }
        combineClip(inImage, mode);
        return Outcome::State;
    }
    case kOffsetClip: {
        const double dx = r.f32(0), dy = r.f32(4);
        if (r.bad() || !state_.clip || !finiteNumber(dx) || !finiteNumber(dy))
            return Outcome::State;
        const QTransform t = worldToImage();
        const QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
        if (reasonable(QRectF(d, QSizeF(1, 1))))
            state_.clip->translate(d);
        return Outcome::State;
    }
    default: // records this player does not know: their EMF records draw, where there are any
        return Outcome::NotDrawn;
    }
}

bool EmfPlusPlayer::commentDrawsText(RecordReader& r) {
    const quint32 dataSize = r.u32(8);
    if (r.bad() || dataSize < 4 || !r.fits(12, dataSize) || r.u32(12) != kCommentIdentifier)
        return false;
    const quint64 end = 12 + quint64(dataSize);
    for (quint64 at = 16; at + kRecordHeaderSize <= end;) {
        const quint16 type = r.u16(at), flags = r.u16(at + 2);
        const quint32 size = r.u32(at + 4);
        if (size < kRecordHeaderSize || size > end - at)
            return true; // cannot be walked: it may hold anything
        if (type == kDrawString || type == kDrawDriverString)
            return true;
        // A metafile inside an image object may draw text of its own.
        const quint64 imageTypeAt = at + kRecordHeaderSize + ((flags & kContinuedFlag) ? 8 : 4);
        if (type == kObject && ((flags >> 8) & 0x7F) == kImageObject && r.fits(imageTypeAt, 4) &&
            r.u32(imageTypeAt) == 2)
            return true;
        at += size;
    }
    return false;
}

} // namespace metafile
