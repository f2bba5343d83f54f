#pragma once
// Checks that a picture file's declared layout fits in its bytes, before a decoder sees it. The
// decoders of Qt trust the headers and leave the pixels they cannot read uninitialised.

#include "platform/Limits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace platform {

struct BitmapLayout {
    QSize size;             // empty when the file is not a bitmap that can be shown
    bool runLength = false; // RLE4 or RLE8: pixels may be skipped, left as they were
    bool valid() const { return !size.isEmpty(); }
};

// A Windows bitmap: "BM", a known header, and a colour table and pixel data (or an RLE stream up
// to its end code) that lie inside the file.
BitmapLayout checkBitmap(QByteArrayView file);

// A Windows bitmap file decoded by Qt's reader once checkBitmap passes it, in the format the
// reader gives; a null image when the check or the decoder fails. An RLE bitmap's skipped pixels
// are zero, never memory left as it was.
QImage readCheckedBitmap(const QByteArray& file);

// A Windows icon: a directory whose images lie inside the file, each with a whole bitmap
// (colours and mask) or a PNG whose header declares no more than kMaxPicturePixels.
bool checkIcon(QByteArrayView file);

// The image of a checked icon that shows best when stretched: the largest, then the deepest,
// measured from the headers alone, so that one image is decoded, not every one. -1 when the
// icon holds none.
int bestIconImage(QByteArrayView file);

// A decoded picture in 32 bits a pixel. A bitmap's pixels may name colours beyond its colour
// table, which Qt's painting reads out of bounds: the missing colours are black, as when Qt
// converts such an image.
QImage wholeColours(QImage image);

} // namespace platform
