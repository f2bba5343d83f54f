#pragma once
// Pixels that the painter would compose on threads of its own, composed here on the calling
// thread. Qt's raster engine splits a fill across its GUI thread pool whenever the fill is not a
// solid colour drawn over (pattern and hatch brushes, gradients, images under a transform or a
// clip, raster operations), and the helper's system-call filter ends a process that starts a
// thread. So the device context hands the painter only solid fills drawn over, which it does
// where it is called: every other drawing is painted first as a solid white coverage mask of the
// shape (the shape's antialiasing and the clip included), and its pixels are then combined here,
// one by one, with the image.

#include "metafile/RasterOps.h"

#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <functional>
#include <optional>

namespace metafile {

// How much of each pixel of box (image pixels) a shape covers: the alpha of mask, 0 to 255.
struct Coverage {
    QRect box;
    QImage mask; // box's size, premultiplied ARGB, solid white where covered
    bool empty() const { return box.isEmpty() || mask.isNull(); }
};

// The coverage of a path (given in the units that toImage maps to image pixels) filled, or
// stroked with a pen, inside the image and the clip (image pixels).
Coverage fillCoverage(const QPainterPath& path, const QTransform& toImage, QSize imageSize,
                      const std::optional<QPainterPath>& clip, bool antialiased = true);
Coverage strokeCoverage(const QPainterPath& path, const QTransform& toImage, const QPen& pen,
                        QSize imageSize, const std::optional<QPainterPath>& clip);

// A premultiplied pixel of a drawing's source at an image pixel; a transparent one is not drawn.
using PixelSource = std::function<QRgb(int x, int y)>;

// The source drawn over the image where the coverage says.
void composeOver(QImage& image, const Coverage& coverage, const PixelSource& source);

// A ternary raster operation of a pattern and a source (either may be empty when the code does
// not use it) with the image, where the coverage says. Where mask is given and gives false, the
// background code applies instead of the foreground one (MASKBLT).
struct RopCodes {
    quint8 foreground = kRopSrcCopy;
    quint8 background = kRopSrcCopy;
    std::function<bool(int x, int y)> mask;
};
void composeRop(QImage& image, const Coverage& coverage, const RopCodes& codes,
                const PixelSource& pattern, const PixelSource& source);

} // namespace metafile
