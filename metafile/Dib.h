#pragma once
// Device-independent bitmaps inside metafile records: a BITMAPINFO (header and colour table)
// and the pixel bits, given apart as the records give them.

#include "metafile/GdiObjects.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace metafile {

// The bitmap as an image in premultiplied 32 bits a pixel, or a null image when the header or
// the bits do not make a whole bitmap. Checked and decoded like a BMP file.
QImage decodeDib(QByteArrayView info, QByteArrayView bits);

// A 32-bit bitmap with its alpha channel (ALPHABLEND's AC_SRC_ALPHA: each pixel premultiplied),
// or a null image when it is not one.
QImage decodeDibWithAlpha(QByteArrayView info, QByteArrayView bits);

// The colours of a bitmap's table (entries of 8 bits or fewer a pixel), and their number.
qsizetype dibTableEntries(QByteArrayView info);

// A DIB_PAL_COLORS header (its table holds 16-bit indices into the selected palette) with the
// table of colours that it means, or an empty array when the header is too short for its table.
QByteArray withPaletteColours(QByteArrayView info, const GdiPalette& palette);

// The image in the painter's premultiplied format, converted a band of rows at a time so that
// Qt never starts its conversion threads, which the helper's filter forbids.
QImage convertedForPainting(const QImage& image);

} // namespace metafile
