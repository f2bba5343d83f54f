/*
 * Turns the bitmaps of metafile records into premultiplied 32-bit images. Ordinary ones get a BMP
 * file header, go through the checked bitmap reader and are then converted in bands; 32-bit ones
 * with alpha are read here pixel by pixel. For a table of palette indices, withPaletteColours()
 * first builds a header with real colours, which can then be given to decodeDib() as its info. Bad
 * input gives a null image or an empty array.
 */
#include "metafile/Dib.h"

#include "graphics/PictureChecks.h"
#include "platform/ByteReader.h"

#include <algorithm>

namespace metafile {
namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// No bounds check here: callers compare the size with the offset first.
quint32 u32(QByteArrayView b, qsizetype at) {
    return platform::loadLe32(b.data() + at);
}
quint16 u16(QByteArrayView b, qsizetype at) {
    return platform::loadLe16(b.data() + at);
}

} // namespace

QImage decodeDib(QByteArrayView info, QByteArrayView bits) {
    constexpr auto kMax = qsizetype(platform::kMaxPictureFileBytes);
    if (info.size() < 12 || info.size() > kMax || bits.size() > kMax)
        return {};
    // A file header in front makes it a BMP file, whose layout is checked before Qt reads it.
    QByteArray file("BM", 2);
    platform::appendLe32(file, quint32(14 + info.size() + bits.size()));
    platform::appendLe32(file, 0);
    // The pixels' offset: with a 40-byte header and 256 colours of 4 bytes, info is 1064 bytes and
    // the pixels start at 1078. So info has to end exactly where its table does.
    platform::appendLe32(file, quint32(14 + info.size()));
    file.append(info.data(), info.size()).append(bits.data(), bits.size());
    QImage image = platform::readCheckedBitmap(file);
    if (image.isNull())
        return {};
    // A colour table shorter than its pixels' range: the indices past it are black.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        QList<QRgb> table = image.colorTable();
        const qsizetype full = image.format() == QImage::Format_Indexed8 ? 256 : 2;
        while (table.size() < full)
            table.append(qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    return convertedForPainting(image);
}

QImage decodeDibWithAlpha(QByteArrayView info, QByteArrayView bits) {
    if (info.size() < 40 || u32(info, 0) < 40 || qsizetype(u32(info, 0)) > info.size())
        return {};
    // Held in 64 bits so that the height -2147483648 can be negated below.
    const qint64 width = qint32(u32(info, 4)), height = qint32(u32(info, 8));
    const quint16 bitCount = u16(info, 14);
    const quint32 compression = u32(info, 16);
    if (bitCount != 32 || (compression != 0 && compression != 3) || width <= 0 || height == 0)
        return {};
    const qint64 rows = height < 0 ? -height : height;
    // The bits bound the size: no image larger than what the record holds.
    if (width > bits.size() / 4 || rows > bits.size() / 4 / width)
        return {};
    QImage image(int(width), int(rows), kFormat);
    if (image.isNull())
        return {};
    for (qint64 y = 0; y < rows; ++y) {
        // A positive height means that rows are stored bottom first: of 3 rows, image row 0 comes
        // from stored row 2. A negative height means top first.
        const qint64 from = (height > 0 ? rows - 1 - y : y) * width * 4;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uchar*>(bits.data() + from + x * 4);
            const int a = p[3];
            // A premultiplied colour may not exceed its alpha; with alpha 100, a red of 180
            // becomes 100.
            line[x] =
                qRgba(std::min<int>(p[2], a), std::min<int>(p[1], a), std::min<int>(p[0], a), a);
        }
    }
    return image;
}

// A count of 0 in the header means the full range: 16 entries for 4 bits, 256 for 8. A count that
// is given is returned as it stands, so the caller must hold it against the size of info.
qsizetype dibTableEntries(QByteArrayView info) {
    if (info.size() < 12)
        return 0;
    const quint32 headerSize = u32(info, 0);
    const quint16 bitCount = headerSize == 12    ? u16(info, 10)
                             : info.size() >= 16 ? u16(info, 14)
                                                 : 0;
    if (bitCount == 0 || bitCount > 8)
        return 0;
    const quint32 used = headerSize >= 40 && info.size() >= 36 ? u32(info, 32) : 0;
    return used != 0 ? qsizetype(used) : qsizetype(1) << bitCount;
}

QByteArray withPaletteColours(QByteArrayView info, const GdiPalette& palette) {
    if (info.size() < 12)
        return {};
    const quint32 headerSize = u32(info, 0);
    const qsizetype entries = dibTableEntries(info);
    // A 12-byte header with 4 bits a pixel needs 12 + 16 * 2 = 44 bytes here, and the result has
    // 12 + 16 * 3 = 60.
    if (headerSize < 12 || qsizetype(headerSize) > info.size() ||
        qsizetype(headerSize) + entries * 2 > info.size())
        return {};
    QByteArray out(info.data(), qsizetype(headerSize));
    // A core header's table holds three bytes an entry, the others four.
    const bool core = headerSize == 12;
    for (qsizetype i = 0; i < entries; ++i) {
        const quint16 index = u16(info, headerSize + i * 2);
        // An index past the palette takes its first colour, and an empty palette gives black.
        const QRgb c = index < palette.size() ? palette[index] : palette.empty() ? 0 : palette[0];
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (!core)
            out.append('\0');
    }
    return out;
}

// Converted a band of rows at a time: Qt converts a whole large image on threads of its own, and
// a band under 65536 pixels it converts where it is called.
QImage convertedForPainting(const QImage& image) {
    if (image.format() == kFormat)
        return image;
    QImage out(image.size(), kFormat);
    if (out.isNull())
        return {};
    // A width of 1000 gives bands of 65 rows, 65000 pixels. For widths over 65535 the division
    // gives 0, and the outer max keeps the loop moving by one row.
    const int band = std::max(1, 65535 / std::max(1, image.width()));
    for (int y = 0; y < image.height(); y += band) {
        const int rows = std::min(band, image.height() - y);
        const QImage part = image.copy(0, y, image.width(), rows).convertToFormat(kFormat);
        if (part.isNull())
            return {};
        for (int r = 0; r < rows; ++r)
            std::copy_n(part.constScanLine(r), std::size_t(image.width()) * 4, out.scanLine(y + r));
    }
    return out;
}

} // namespace metafile
