#pragma once
// Bitmaps of a metafile resized to the pixels they cover, here rather than by the painter: the
// painter's smooth scaling and its conversion of large images run on threads of Qt's own, and
// the helper may start no thread (its system-call filter ends it).

#include <QImage>
#include <QSize>

namespace metafile {

// The image at size, premultiplied ARGB: each axis averaged where it shrinks and interpolated
// where it grows. A null image when memory runs out.
QImage resampled(const QImage& image, QSize size);

} // namespace metafile
