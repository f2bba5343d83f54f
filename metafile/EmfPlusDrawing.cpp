// The EMF+ player's drawing: fills and strokes of paths with brushes and pens, the clear, and
// bitmaps and metafiles placed on a parallelogram. Opaque colours go to the painter, with the
// state's clip; everything else is composed in pixels (metafile/EmfPlusFills.h).

#include "metafile/EmfPlusFills.h"
#include "metafile/EmfPlusPlayer.h"
#include "metafile/EmfPlusRecords.h"
#include "metafile/GdiCanvas.h"
#include "metafile/GdiCanvasDetail.h"
#include "metafile/MetafileRender.h"
#include "metafile/Resample.h"

#include <cmath>

namespace metafile {
using namespace emfplus;
using detail::kMaxPenWidth;
using detail::lopsided;
using detail::reasonable;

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

} // namespace metafile
