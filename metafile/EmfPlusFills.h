#pragma once
// The pixels of EMF+ fills that the painter would compose on threads of its own (gradients,
// textures, hatches, bitmaps, and colours that are not opaque; metafile/PixelCompose.h): each an
// image pixel's premultiplied colour, computed here on the helper's one thread. Opaque colours
// go to the painter.

#include "metafile/PixelCompose.h"

#include <QBrush>
#include <QImage>
#include <QTransform>

namespace metafile::emfplus {

// Whether the painter fills with the brush itself: an opaque colour. (A colour that is not
// opaque it blends on threads of its own.)
bool isSolid(const QBrush& brush);

// A brush's colour at each image pixel, for a brush in world units (its own transform first)
// that worldToImage maps to image pixels. The gaps of a hatch are transparent; hatches repeat
// in image pixels, as on the device.
PixelSource brushPixels(const QBrush& brush, const QTransform& worldToImage);

// A bitmap's nearest pixel at each image pixel, the bitmap's pixels placed by bitmapToImage;
// transparent outside the bitmap.
PixelSource bitmapPixels(const QImage& bitmap, const QTransform& bitmapToImage);

} // namespace metafile::emfplus
