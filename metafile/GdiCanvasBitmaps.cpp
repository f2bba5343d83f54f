// The device context's bitmaps and fills: bitmap records, the raster operations that fill, and
// gradients.

#include "metafile/GdiCanvas.h"

#include "metafile/GdiCanvasDetail.h"
#include "metafile/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace metafile {

using detail::reasonable;

namespace {

// The index of a sample at v along n pixels, nearest inside (a NaN or infinite v included).
int sampleIndex(double v, int n) {
    if (!(v >= 0))
        return 0;
    if (!(v < n))
        return n - 1;
    return int(v);
}

} // namespace

void GdiCanvas::bitmap(const QRectF& target, const QImage& image, const QRectF& source,
                       const BlitMode& mode) {
    apply();
    const QTransform t = painter_.transform();
    if (image.isNull() || !reasonable(t.mapRect(target)) || !(target.width() > 0) ||
        !(target.height() > 0) || !t.isInvertible())
        return;
    // Sampled from a copy resized here (metafile/Resample.h) to about the pixels it covers.
    const QRect part = source.toAlignedRect().intersected(image.rect());
    if (part.isEmpty())
        return;
    if (!(source.width() > 0) || !(source.height() > 0))
        return;
    const QRectF placed = t.mapRect(target);
    // No larger than the picture: what lies beyond it is cut off, and a copy that large would
    // cost time and memory for nothing.
    const auto side = [](double pixels, int most) {
        return pixels >= 1 ? int(std::min(std::ceil(pixels), double(most))) : 1;
    };
    const QSize size(side(part.width() * placed.width() / source.width(), image_.width()),
                     side(part.height() * placed.height() / source.height(), image_.height()));
    QImage cut = image.copy(part);
    if (mode.transparent && !cut.isNull()) {
        // The colour key is taken out before the resizing, so its edges fade as the bitmap's do.
        cut = cut.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < cut.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(cut.scanLine(y));
            for (int x = 0; x < cut.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (*mode.transparent & 0xFFFFFF) &&
                    qAlpha(line[x]) == 255)
                    line[x] = 0;
        }
    }
    const QImage copy = resampled(cut, size);
    if (copy.isNull())
        return;
    const double kx = double(size.width()) / part.width(),
                 ky = double(size.height()) / part.height();
    const QRectF inCopy((source.x() - part.x()) * kx, (source.y() - part.y()) * ky,
                        source.width() * kx, source.height() * ky);

    // Under a turn the bitmap's edges are smoothed like a shape's; otherwise they fall on whole
    // pixels, as the device places them.
    QPainterPath box;
    box.addRect(target);
    const bool turned = t.m12() != 0 || t.m21() != 0;
    const Coverage covered = fillCoverage(box, t, image_.size(), dc_.clip, turned);
    if (covered.empty())
        return;

    // Each covered pixel takes the copy's pixel under its centre; without a turn a column of
    // the picture takes one column of the copy, and a row one row.
    const QTransform back = t.inverted();
    const auto where = [&](double x, double y) {
        const QPointF q = back.map(QPointF(x + 0.5, y + 0.5));
        return QPointF((q.x() - target.left()) / target.width(),
                       (q.y() - target.top()) / target.height());
    };
    const auto column = [&](double u) {
        return sampleIndex(inCopy.left() + u * inCopy.width(), copy.width());
    };
    const auto row = [&](double v) {
        return sampleIndex(inCopy.top() + v * inCopy.height(), copy.height());
    };
    std::vector<int> columns, rows;
    if (!turned) {
        const QRect& b = covered.box;
        for (int x = b.left(); x <= b.right(); ++x)
            columns.push_back(column(where(x, b.top()).x()));
        for (int y = b.top(); y <= b.bottom(); ++y)
            rows.push_back(row(where(b.left(), y).y()));
    }
    const int alpha = std::clamp(mode.constantAlpha, 0, 255);
    const QPoint corner = covered.box.topLeft();
    const PixelSource sample = [&](int x, int y) {
        int cx, cy;
        if (turned) {
            const QPointF uv = where(x, y);
            cx = column(uv.x());
            cy = row(uv.y());
        } else {
            cx = columns[std::size_t(x - corner.x())];
            cy = rows[std::size_t(y - corner.y())];
        }
        const QRgb p = reinterpret_cast<const QRgb*>(copy.constScanLine(cy))[cx];
        if (alpha == 255)
            return p;
        const auto scaled = [&](int v) { return (v * alpha + 127) / 255; };
        return qRgba(scaled(qRed(p)), scaled(qGreen(p)), scaled(qBlue(p)), scaled(qAlpha(p)));
    };
    const quint8 code = quint8(mode.rop >> 16), background = quint8(mode.backgroundRop >> 16);
    if (code == kRopSrcCopy && mode.mask.isNull()) {
        composeOver(image_, covered, sample);
        return;
    }
    RopCodes codes{code, background, {}};
    if (!mode.mask.isNull()) {
        const QImage& mask = mode.mask;
        codes.mask = [&](int x, int y) {
            const QPointF uv = where(x, y);
            const int mx = sampleIndex(mode.maskAt.x() + uv.x() * source.width(), mask.width());
            const int my = sampleIndex(mode.maskAt.y() + uv.y() * source.height(), mask.height());
            return qGray(mask.pixel(mx, my)) >= 128;
        };
    }
    composeRop(image_, covered, codes, brushSource(dc_.brush), sample);
}

void GdiCanvas::blit(QRectF target, QImage image, QRectF source, const BlitMode& mode) {
    if (target.width() < 0 || target.height() < 0) {
        image = image.mirrored(target.width() < 0, target.height() < 0);
        if (target.width() < 0)
            source.moveLeft(image.width() - source.right());
        if (target.height() < 0)
            source.moveTop(image.height() - source.bottom());
        target = target.normalized();
    }
    bitmap(target, image, source.normalized(), mode);
}

void GdiCanvas::fillByRop(const QRectF& target, quint32 rop) {
    const quint8 code = quint8(rop >> 16);
    if (ropUsesSource(code))
        return;
    apply();
    const QTransform t = painter_.transform();
    const QRectF box = target.normalized();
    if (!reasonable(t.mapRect(box)))
        return;
    constexpr quint8 kBlackness = 0x00, kWhiteness = 0xFF;
    if (code == kBlackness || code == kWhiteness) {
        painter_.fillRect(box, code == kBlackness ? Qt::black : Qt::white);
        return;
    }
    if (ropUsesPattern(code) && dc_.brush.none)
        return;
    if (code == kRopPatCopy && dc_.brush.pattern.isNull() && dc_.brush.style == Qt::SolidPattern) {
        painter_.fillRect(box, colorOf(dc_.brush.color, dc_.brush.paletteIndex));
        return;
    }
    QPainterPath path;
    path.addRect(box);
    const Coverage covered = fillCoverage(path, t, image_.size(), dc_.clip);
    if (code == kRopPatCopy)
        composeOver(image_, covered, brushSource(dc_.brush));
    else
        composeRop(image_, covered, {code, code, {}}, brushSource(dc_.brush), {});
}

void GdiCanvas::gradientRect(const QRectF& box, QColor from, QColor to, bool vertical) {
    apply();
    const QTransform t = painter_.transform();
    if (!reasonable(t.mapRect(box)) || !t.isInvertible())
        return;
    // Along the rectangle's own axis in logical units, each pixel at its centre.
    const QTransform back = t.inverted();
    const double start = vertical ? box.top() : box.left();
    const double length = vertical ? box.height() : box.width();
    const QRgb a = qPremultiply(from.rgba()), b = qPremultiply(to.rgba());
    const PixelSource shade = [&](int x, int y) {
        const QPointF q = back.map(QPointF(x + 0.5, y + 0.5));
        const double along = length != 0 ? ((vertical ? q.y() : q.x()) - start) / length : 0;
        const double k = std::isfinite(along) ? std::clamp(along, 0.0, 1.0) : 0;
        const auto channel = [&](int u, int v) { return int(std::lround(u + (v - u) * k)); };
        return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                     channel(qBlue(a), qBlue(b)), channel(qAlpha(a), qAlpha(b)));
    };
    QPainterPath path;
    path.addRect(box);
    composeOver(image_, fillCoverage(path, t, image_.size(), dc_.clip), shade);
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

} // namespace metafile
