// The device context's state: the mapping from logical units to the image, the saved states,
// the selected objects as the painter's pen and brush, and the clip.

#include "metafile/GdiCanvas.h"

#include "metafile/GdiCanvasDetail.h"

#include <algorithm>
#include <cmath>

namespace metafile {
namespace {

// The RGN_ values of Windows, which combineClip switches on; another mode leaves the clip as it
// was.
constexpr int kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5;

} // namespace

using detail::kMaxPenWidth;
using detail::reasonable;

GdiCanvas::GdiCanvas(QImage& image, const QRectF& deviceFrame, double devicePerMmX,
                     double devicePerMmY)
    : image_(image)
    , painter_(&image)
    , devicePerMmX_(devicePerMmX)
    , devicePerMmY_(devicePerMmY) {
    // The frame's corner moves to the origin before scaling, so the order matters. With a frame
    // from 50, 200 wide, on an image 400 pixels wide, device x 150 lands on pixel (150 - 50) * 2 =
    // 200. The frame's width and height divide here and must not be zero.
    deviceToImage_ = QTransform::fromTranslate(-deviceFrame.left(), -deviceFrame.top()) *
                     QTransform::fromScale(image.width() / deviceFrame.width(),
                                           image.height() / deviceFrame.height());
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
}

// Builds the mapping from the current mode, origins and extents on each call, so the setters only
// store values and can come in any order.
QTransform GdiCanvas::pageToDevice() const {
    double sx = 1, sy = 1;
    const auto fixed = [&](double mmPerUnit) {
        sx = devicePerMmX_ * mmPerUnit;
        // In the modes of fixed size logical y grows upward while device y grows downward, hence
        // the minus sign.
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
            // Only the magnitudes are made equal; each axis keeps its own sign, so a mirrored axis
            // stays mirrored. Scales of 2 and -3 become 2 and -2.
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        break;
    default: // text: one unit a device pixel
        break;
    }
    // The offsets put the window origin exactly on the viewport origin. With sx 2, window x 100
    // and viewport x 10 the offset is 10 - 200 = -190, and logical 100 maps to 200 - 190 = 10.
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
    // A zero extent is ignored and the earlier one stays, because pageToDevice divides by it. A
    // scale call with a zero numerator ends here too.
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
    // A transform that flattens the plane is ignored and the earlier one stays. Products from
    // modifyWorldTransform pass the same check.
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
    // Bounds the memory that nested saves can take; a save beyond the limit stores nothing.
    constexpr std::size_t kMaxSaved = 4096;
    if (saved_.size() < kMaxSaved)
        saved_.push_back(dc_);
}

void GdiCanvas::restore(int which) {
    // Negative: that many steps back; positive: the saved instance of that number.
    const qint64 depth = qint64(saved_.size());
    // With three saved states, -1 gives index 2, the newest, and 1 gives index 0, the oldest. Zero
    // gives -1 and is ignored like other values out of range. The 64-bit type keeps the
    // subtraction from overflowing.
    const qint64 index = which < 0 ? depth + which : qint64(which) - 1;
    if (index < 0 || index >= depth)
        return;
    dc_ = saved_[std::size_t(index)];
    // Drops the restored state together with those saved after it, so each can be restored once at
    // most.
    saved_.resize(std::size_t(index));
    clipDirty_ = true;
}

// Setters change only dc_, so this must run before the painter or its transform is used. The
// transform is set on each call, the clip only when it has changed.
void GdiCanvas::apply() {
    if (clipDirty_) {
        // The clip is kept in image pixels, and Qt maps a clip path through the painter's
        // transform, so that must be the identity here.
        painter_.resetTransform();
        if (dc_.clip)
            painter_.setClipPath(*dc_.clip, Qt::ReplaceClip);
        else
            painter_.setClipping(false);
        clipDirty_ = false;
    }
    // Qt applies the left factor first: logical units to page, page to device, device to image.
    painter_.setTransform(dc_.world * pageToDevice() * deviceToImage_);
}

// Reads the scale from the painter's transform, so apply must have run for the current state.
QPen GdiCanvas::pen() const {
    const GdiPen& p = dc_.pen;
    if (p.none)
        return Qt::NoPen;
    QPen pen(colorOf(p.color, p.paletteIndex));
    const QTransform t = painter_.transform();
    // The determinant is the factor for areas, and its root an average factor for lengths. Scales
    // of 2 and 8 give 4, so a pen of width 0.2 covers 0.8 of a pixel and is drawn cosmetic.
    const double scale = std::sqrt(std::abs(t.determinant()));
    // Widths below a pixel draw as one pixel, as on the device.
    const bool cosmetic = !(p.width * scale >= 1.0);
    // QPen takes widths up to a few ten thousands; wider pens are stroked in pixels (draw).
    pen.setWidthF(cosmetic ? 0.0 : std::min(p.width, kMaxPenWidth));
    pen.setCosmetic(cosmetic);
    if (!p.dashes.isEmpty() && p.width > 0) {
        QList<qreal> pattern;
        // Qt counts dashes in pen widths: a dash of 12 with a pen of width 4 becomes 3. The lower
        // bound keeps entries above zero.
        for (qreal d : p.dashes)
            pattern << std::max(d / p.width, 0.1);
        // Qt expects pairs of dash and gap, so an odd list repeats its last entry.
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

QColor GdiCanvas::colorOf(QColor rgb, int paletteIndex) const {
    if (paletteIndex < 0)
        return rgb;
    // An index past the palette's end takes its first entry, as GDI does.
    const GdiPalette& entries = palette();
    // An empty palette has no first entry to fall back on, so it gives black.
    return QColor::fromRgb(std::size_t(paletteIndex) < entries.size() ? entries[paletteIndex]
                           : entries.empty()                          ? qRgb(0, 0, 0)
                                                                      : entries.front());
}

namespace {

// GDI's hatches, eight device pixels a repeat, from the device's corner.
bool hatched(Qt::BrushStyle style, int x, int y) {
    // The low three bits repeat the cell every 8 pixels, and for negative coordinates too. Pixel
    // (11, 3) becomes (3, 3), which is on the falling diagonal; (3, 4) sums to 7 and is on the
    // rising one.
    const int u = x & 7, v = y & 7;
    const bool horizontal = v == 0, vertical = u == 0;
    const bool down = ((u - v) & 7) == 0, up = ((u + v) & 7) == 7;
    switch (style) {
    case Qt::HorPattern:
        return horizontal;
    case Qt::VerPattern:
        return vertical;
    case Qt::FDiagPattern:
        return down;
    case Qt::BDiagPattern:
        return up;
    case Qt::CrossPattern:
        return horizontal || vertical;
    default:
        return down || up;
    }
}

} // namespace

PixelSource GdiCanvas::brushSource(const GdiBrush& b) const {
    if (b.none)
        return [](int, int) { return QRgb(0); };
    if (!b.pattern.isNull()) {
        // The lambda below reads scan lines as QRgb, so the pattern must be in a 32-bit
        // premultiplied format.
        const QImage pattern = b.pattern.format() == QImage::Format_ARGB32_Premultiplied
                                   ? b.pattern
                                   : b.pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int w = pattern.width(), h = pattern.height();
        // Captures the image by value, so the source stays usable after the brush is gone.
        return [pattern, w, h](int x, int y) {
            return reinterpret_cast<const QRgb*>(pattern.constScanLine(y % h))[x % w];
        };
    }
    const QRgb colour = qPremultiply(colorOf(b.color, b.paletteIndex).rgba());
    if (b.style == Qt::SolidPattern)
        return [colour](int, int) { return colour; };
    // The background is read now; a later change of colour or mode does not reach a source already
    // made. Zero is a fully transparent pixel.
    const QRgb background = dc_.opaque ? qPremultiply(colorOf(dc_.bkColor, dc_.bkIndex).rgba()) : 0;
    const Qt::BrushStyle style = b.style;
    return [colour, background, style](int x, int y) {
        return hatched(style, x, y) ? colour : background;
    };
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
        // Without a clip the whole image is already open, so a union adds nothing.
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
    // The path is copied before the bracket is emptied; the bracket is used up even when the
    // bounds check below rejects the path and leaves the clip alone.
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

// The box is mapped as a path, not as a rectangle, so a rotated or sheared transform keeps its
// true outline.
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
    // Subtracting the mapped origin leaves only the scale and rotation of the shift. With scale 2
    // and offset 5, a shift of 10 gives 25 - 5 = 20 pixels.
    const QPointF d = t.map(by) - t.map(QPointF(0, 0));
    dc_.clip->translate(d);
    clipDirty_ = true;
}

// Device units skip the world and page mappings, so apply is not needed first.
void GdiCanvas::selectClipRegion(const QPainterPath& deviceRegion, int mode) {
    combineClip(deviceToImage_.map(deviceRegion), mode);
}

void GdiCanvas::resetClip() {
    dc_.clip.reset();
    clipDirty_ = true;
}

} // namespace metafile
