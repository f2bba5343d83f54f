/*
 * Draws in two steps: a shape becomes a white mask the size of its bounding box, then the image
 * pixels under that mask are computed one by one from callbacks. fillCoverage and strokeCoverage
 * estimate the box, and coverageOver allocates the mask, sets the clip and lets them paint. The
 * resulting Coverage goes to composeOver for plain alpha blending or to composeRop for raster
 * operations. Both index the image by the box without further bounds checks, so the imageSize
 * given for the mask must not exceed the image composed on. An empty Coverage draws nothing.
 */
#include "metafile/PixelCompose.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace metafile {
namespace {

// The image pixels that a box of image coordinates touches, inside the image.
QRect pixelsOf(const QRectF& box, QSize imageSize) {
    // Converting a NaN or an infinity to int is undefined, so such a box counts as empty. Cutting
    // the box to the image before rounding also keeps large finite coordinates within int.
    if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !std::isfinite(box.right()) ||
        !std::isfinite(box.bottom()))
        return {};
    const QRectF inside = box.intersected(QRectF(QPointF(0, 0), QSizeF(imageSize)));
    if (inside.isEmpty())
        return {};
    const int left = int(std::floor(inside.left())), top = int(std::floor(inside.top()));
    const int right = int(std::ceil(inside.right())), bottom = int(std::ceil(inside.bottom()));
    // QRect's corner is inclusive, hence the - 1: a span from 1.2 to 3.5 rounds out to 1 and 4 and
    // gives pixels 1 to 3.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
        .intersected(QRect(QPoint(0, 0), imageSize));
}

template <typename Paint>
Coverage coverageOver(const QRect& box, const std::optional<QPainterPath>& clip, bool antialiased,
                      Paint&& paint) {
    Coverage c;
    if (box.isEmpty())
        return c;
    c.mask = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    // The box is still unset here, so a failed allocation returns an empty Coverage.
    if (c.mask.isNull())
        return c;
    c.box = box;
    c.mask.fill(Qt::transparent);
    QPainter painter(&c.mask);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    const QTransform shift = QTransform::fromTranslate(-box.left(), -box.top());
    // The clip is in image pixels, so it is set under the shift alone. The painter keeps it in
    // place when paint sets its own transform afterwards; set under that transform, the clip would
    // be scaled with the path.
    if (clip) {
        painter.setTransform(shift);
        painter.setClipPath(*clip);
    }
    paint(painter, shift);
    return c;
}

// A premultiplied pixel as opaque RGB over white, as it shows.
quint32 shownRgb(QRgb p) {
    const int a = qAlpha(p);
    if (a == 255)
        return p & 0xFFFFFF;
    // Over white, a premultiplied channel gains 255 - alpha: half-transparent red (alpha 128, red
    // 128) shows as 255, 127, 127.
    const int w = 255 - a;
    return quint32(std::min(255, qRed(p) + w)) << 16 | quint32(std::min(255, qGreen(p) + w)) << 8 |
           quint32(std::min(255, qBlue(p) + w));
}

// a + (b - a) * t / 255 on each channel of two premultiplied pixels.
QRgb mix(QRgb a, QRgb b, int t) {
    const auto one = [&](int x, int y) {
        // Integer division cuts towards zero, so the rounding term takes the sign of the step:
        // from 200 to 100 at t = 128 gives 150, where + 127 would give 151. t = 0 returns a and t
        // = 255 returns b exactly.
        const int step = (y - x) * t;
        return x + (step >= 0 ? step + 127 : step - 127) / 255;
    };
    return qRgba(one(qRed(a), qRed(b)), one(qGreen(a), qGreen(b)), one(qBlue(a), qBlue(b)),
                 one(qAlpha(a), qAlpha(b)));
}

} // namespace

Coverage fillCoverage(const QPainterPath& path, const QTransform& toImage, QSize imageSize,
                      const std::optional<QPainterPath>& clip, bool antialiased) {
    // A curve lies within the box of its control points. The extra pixel leaves room for
    // antialiased edges and keeps the box of a flat path from being empty.
    const QRect box =
        pixelsOf(toImage.mapRect(path.controlPointRect()).adjusted(-1, -1, 1, 1), imageSize);
    return coverageOver(box, clip, antialiased, [&](QPainter& painter, const QTransform& shift) {
        // The left transform applies first: path units to image pixels, then to mask pixels.
        painter.setTransform(toImage * shift);
        painter.fillPath(path, Qt::white);
    });
}

Coverage strokeCoverage(const QPainterPath& path, const QTransform& toImage, const QPen& pen,
                        QSize imageSize, const std::optional<QPainterPath>& clip) {
    // The stroke reaches half its width beyond the path, more at a sharp mitred corner.
    const double scale = std::sqrt(std::abs(toImage.determinant()));
    const double half = pen.isCosmetic() || pen.widthF() == 0 ? 1 : pen.widthF() * scale / 2;
    const double reach =
        half * std::max(1.0, pen.joinStyle() == Qt::MiterJoin ? pen.miterLimit() : 1.5) + 2;
    const QRect box = pixelsOf(
        toImage.mapRect(path.controlPointRect()).adjusted(-reach, -reach, reach, reach), imageSize);
    return coverageOver(box, clip, true, [&](QPainter& painter, const QTransform& shift) {
        painter.setTransform(toImage * shift);
        // Width, dashes, cap and join stay, but the colour must be opaque: the mask's alpha is
        // read as coverage, and a translucent pen would lower it.
        QPen white = pen;
        white.setColor(Qt::white);
        white.setBrush(Qt::white);
        painter.strokePath(path, white);
    });
}

void composeOver(QImage& image, const Coverage& coverage, const PixelSource& source) {
    if (coverage.empty() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRect& box = coverage.box;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* mask =
            reinterpret_cast<const QRgb*>(coverage.mask.constScanLine(y - box.top()));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const int c = qAlpha(mask[x - box.left()]);
            if (c == 0)
                continue;
            // The callback must be set, as there is no fallback like the one in composeRop. It is
            // not called for uncovered pixels.
            QRgb s = source(x, y);
            if (qAlpha(s) == 0)
                continue;
            if (c == 255 && qAlpha(s) == 255) {
                line[x] = s;
                continue;
            }
            // Partial coverage scales all four premultiplied channels. Opaque red at coverage 128
            // becomes alpha 128, red 128; over opaque white, keep is 127 and the pixel ends as
            // 255, 127, 127 with alpha 255.
            if (c < 255)
                s = mix(0, s, c);
            const int keep = 255 - qAlpha(s);
            const QRgb d = line[x];
            const auto over = [&](int sv, int dv) { return sv + (dv * keep + 127) / 255; };
            line[x] = qRgba(over(qRed(s), qRed(d)), over(qGreen(s), qGreen(d)),
                            over(qBlue(s), qBlue(d)), over(qAlpha(s), qAlpha(d)));
        }
    }
}

void composeRop(QImage& image, const Coverage& coverage, const RopCodes& codes,
                const PixelSource& pattern, const PixelSource& source) {
    if (coverage.empty() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRect& box = coverage.box;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* mask =
            reinterpret_cast<const QRgb*>(coverage.mask.constScanLine(y - box.top()));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const int c = qAlpha(mask[x - box.left()]);
            if (c == 0)
                continue;
            const quint8 code =
                !codes.mask || codes.mask(x, y) ? codes.foreground : codes.background;
            // A transparent pixel of the pattern (a hatch's gaps drawn transparently) or of the
            // source leaves the destination as it is.
            quint32 p = 0, s = 0;
            // An operand that the code ignores is not fetched, so its transparency cannot skip the
            // pixel, and the 0 left in its place does not affect the result. Code 0x55 calls
            // neither callback. A needed operand without a callback counts as opaque black.
            if (ropUsesPattern(code)) {
                const QRgb v = pattern ? pattern(x, y) : QRgb(0xFF000000);
                if (qAlpha(v) == 0)
                    continue;
                p = shownRgb(v);
            }
            if (ropUsesSource(code)) {
                const QRgb v = source ? source(x, y) : QRgb(0xFF000000);
                if (qAlpha(v) == 0)
                    continue;
                s = shownRgb(v);
            }
            const QRgb d = line[x];
            const quint32 result = applyRop3(code, p, s, shownRgb(d));
            // Where nothing was drawn yet the picture is transparent: it shows as white, and a
            // white result keeps it so (a mask blit's background stays see-through).
            if (qAlpha(d) == 0 && result == 0xFFFFFF)
                continue;
            // The result is opaque, so a fully covered pixel that gets here ends with alpha 255,
            // and partial coverage moves the old pixel part of the way there.
            line[x] = mix(d, 0xFF000000 | result, c);
        }
    }
}

} // namespace metafile
