#pragma once
// Device-independent bitmaps inside metafile records: a BITMAPINFO (header and colour table)
// and the pixel bits, given apart as the records give them.

#include <QByteArrayView>
#include <QImage>

namespace metafile {

// The bitmap as an image in premultiplied 32 bits a pixel, or a null image when the header or
// the bits do not make a whole bitmap. Checked and decoded like a BMP file.
QImage decodeDib(QByteArrayView info, QByteArrayView bits);

} // namespace metafile
