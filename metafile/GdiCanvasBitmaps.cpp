// The device context's bitmaps and fills: bitmap records, the raster operations that fill, and
// gradients.

#include "metafile/GdiCanvas.h"

#include "metafile/GdiCanvasDetail.h"
#include "metafile/Resample.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace metafile {

using detail::reasonable;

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

} // namespace metafile
