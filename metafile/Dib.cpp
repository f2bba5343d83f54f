#include "metafile/Dib.h"

#include "platform/ByteReader.h"
#include "platform/PictureChecks.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace metafile {
QImage decodeDib(QByteArrayView info, QByteArrayView bits) {
    constexpr qsizetype kMax = 64 << 20;
    if (info.size() < 12 || info.size() > kMax || bits.size() > kMax)
        return {};
    // A file header in front makes it a BMP file, whose layout is checked before Qt reads it.
    QByteArray file("BM", 2);
    platform::appendLe32(file, quint32(14 + info.size() + bits.size()));
    platform::appendLe32(file, 0);
    platform::appendLe32(file, quint32(14 + info.size()));
    file.append(info.data(), info.size()).append(bits.data(), bits.size());
    const platform::BitmapLayout layout = platform::checkBitmap(file);
    if (!layout.valid())
        return {};
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image(reader.size(), reader.imageFormat());
    if (image.isNull())
        return {};
    image.fill(0);
    const uchar* const zeroed = image.constBits();
    // A run-length image read into another buffer would have left skipped pixels unset.
    if (!reader.read(&image) || image.isNull() || (layout.runLength && image.constBits() != zeroed))
        return {};
    return platform::wholeColours(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace metafile
