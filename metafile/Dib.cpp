#include "metafile/Dib.h"

#include "platform/ByteReader.h"
#include "platform/PictureChecks.h"

namespace metafile {

QImage decodeDib(QByteArrayView info, QByteArrayView bits) {
    constexpr auto kMax = qsizetype(platform::kMaxPictureFileBytes);
    if (info.size() < 12 || info.size() > kMax || bits.size() > kMax)
        return {};
    // A file header in front makes it a BMP file, whose layout is checked before Qt reads it.
    QByteArray file("BM", 2);
    platform::appendLe32(file, quint32(14 + info.size() + bits.size()));
    platform::appendLe32(file, 0);
    platform::appendLe32(file, quint32(14 + info.size()));
    file.append(info.data(), info.size()).append(bits.data(), bits.size());
    const QImage image = platform::readCheckedBitmap(file);
    if (image.isNull())
        return {};
    return platform::wholeColours(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace metafile
