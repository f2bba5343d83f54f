#include "graphics/PictureChecks.h"

#include "platform/ByteReader.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace platform {
namespace {

std::int32_t asSigned(std::uint32_t v) {
    return std::int32_t(v);
}

qint64 rowBytes(qint64 width, qint64 bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

bool sensibleSize(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
           width * height <= kMaxPicturePixels;
}

// Walks an RLE4 or RLE8 stream from start: every run and escape must lie in the file, and the
// stream must reach its end-of-bitmap code.
bool rleStreamEnds(const ByteReader& bytes, qint64 start, bool fourBits) {
    qint64 at = start;
    for (;;) {
        const auto count = bytes.u8(at);
        const auto code = bytes.u8(at + 1);
        if (!count || !code)
            return false;
        at += 2;
        if (*count > 0)
            continue; // a run of one value
        switch (*code) {
        case 0: // end of line
            break;
        case 1: // end of bitmap
            return true;
        case 2: // delta: two more bytes
            if (!bytes.has(at, 2))
                return false;
            at += 2;
            break;
        default: { // absolute run of *code pixels, padded to a word
            qint64 n = fourBits ? (qint64(*code) + 1) / 2 : qint64(*code);
            n += n & 1;
            if (!bytes.has(at, n))
                return false;
            at += n;
        }
        }
    }
}

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

bool isPng(QByteArrayView image) {
    return image.startsWith("\x89PNG\r\n\x1a\n");
}

struct ImageMeasure {
    qint64 width = 0;
    qint64 height = 0;
    qint64 depth = 0;
};

// The size and depth that a PNG's header chunk (the first, as the format requires) declares.
std::optional<ImageMeasure> pngHeader(QByteArrayView png) {
    if (png.size() < 29 || png.sliced(12, 4) != QByteArrayView("IHDR"))
        return std::nullopt;
    const qint64 bitDepth = std::uint8_t(png[24]);
    const std::uint8_t colourType = std::uint8_t(png[25]);
    // Samples a pixel: grey, -, RGB, palette, grey + alpha, -, RGBA.
    static constexpr qint64 kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
    const qint64 samples = colourType < 7 ? kSamples[colourType] : 0;
    return ImageMeasure{loadBe32(png.data() + 16), loadBe32(png.data() + 20), bitDepth * samples};
}

} // namespace

QImage readCheckedBitmap(const QByteArray& file) {
    const BitmapLayout layout = checkBitmap(file);
    if (!layout.valid())
        return {};
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    // The named format only: a reader that guesses from the content would read an icon.
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    // Pixels that an RLE stream skips stay as they are in the image handed to the reader; hand
    // it a zero-filled one of the size and format that it will decode.
    // A top-down bitmap (a negative height) is the reader's size with that sign: the rows go
    // from the top, as Windows draws them, and the image is as high as the height's value.
    QSize size = reader.size();
    size.setHeight(std::abs(size.height()));
    QImage image(size, reader.imageFormat());
    if (image.isNull() || image.size() != layout.size)
        return {};
    image.fill(0);
    const uchar* const zeroed = image.constBits();
    if (!reader.read(&image) || image.isNull())
        return {};
    // A reader that decoded an RLE bitmap into memory of its own may have left skipped pixels
    // uninitialised: better no picture than noise.
    if (layout.runLength && image.constBits() != zeroed)
        return {};
    return image;
}

BitmapLayout checkBitmap(QByteArrayView file) {
    const ByteReader bytes(file);
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M')
        return {};
    const auto offBits = bytes.u32(10);
    const auto headerSize = bytes.u32(14);
    if (!offBits || !headerSize)
        return {};

    qint64 width = 0, height = 0, bits = 0, colours = 0, entrySize = 4;
    std::uint32_t compression = kRgb;
    qint64 tableStart = 14 + qint64(*headerSize);
    if (*headerSize == 12) { // OS/2 core header
        const auto w = bytes.u16(18), h = bytes.u16(20), b = bytes.u16(24);
        if (!w || !h || !b)
            return {};
        width = *w;
        height = *h;
        bits = *b;
        entrySize = 3;
        colours = bits <= 8 ? qint64(1) << bits : 0;
    } else if (*headerSize == 40 || *headerSize == 52 || *headerSize == 56 || *headerSize == 108 ||
               *headerSize == 124) {
        const auto w = bytes.u32(18), h = bytes.u32(22), b = bytes.u16(28), c = bytes.u32(30),
                   used = bytes.u32(46);
        if (!w || !h || !b || !c || !used)
            return {};
        width = asSigned(*w);
        height = std::abs(qint64(asSigned(*h)));
        bits = *b;
        compression = *c;
        if (bits <= 8) {
            colours = *used ? qint64(*used) : qint64(1) << bits;
            if (colours > (qint64(1) << bits))
                return {};
        }
        // A plain info header keeps its three colour masks after itself.
        if (*headerSize == 40 && compression == kBitFields)
            tableStart += 12;
        // Compressed bitmaps are stored bottom-up only.
        if (asSigned(*h) < 0 && (compression == kRle8 || compression == kRle4))
            return {};
    } else {
        return {};
    }

    if (!sensibleSize(width, height))
        return {};
    switch (compression) {
    case kRgb:
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return {};
        break;
    case kRle8:
        if (bits != 8)
            return {};
        break;
    case kRle4:
        if (bits != 4)
            return {};
        break;
    case kBitFields:
        if (bits != 16 && bits != 32)
            return {};
        break;
    default:
        return {};
    }

    const qint64 tableEnd = tableStart + colours * entrySize;
    if (!bytes.has(0, tableEnd) || qint64(*offBits) < tableStart)
        return {};
    if (compression == kRle8 || compression == kRle4) {
        if (!rleStreamEnds(bytes, *offBits, compression == kRle4))
            return {};
    } else if (!bytes.has(*offBits, rowBytes(width, bits) * height)) {
        return {};
    }
    return {QSize(int(width), int(height)), compression == kRle8 || compression == kRle4};
}

bool checkIcon(QByteArrayView file) {
    const ByteReader bytes(file);
    const auto reserved = bytes.u16(0), type = bytes.u16(2), count = bytes.u16(4);
    if (!reserved || !type || !count || *reserved != 0 || (*type != 1 && *type != 2) || *count == 0)
        return false;
    const qint64 directoryEnd = 6 + qint64(*count) * 16;
    if (!bytes.has(0, directoryEnd))
        return false;
    for (qint64 i = 0; i < *count; ++i) {
        const qint64 entry = 6 + i * 16;
        const auto dirWidth = bytes.u8(entry), dirHeight = bytes.u8(entry + 1),
                   length = bytes.u32(entry + 8), offset = bytes.u32(entry + 12);
        if (!dirWidth || !dirHeight || !length || !offset)
            return false;
        if (qint64(*offset) < directoryEnd || !bytes.has(*offset, *length))
            return false;
        const QByteArrayView image = file.sliced(*offset, *length);
        if (isPng(image)) {
            // PNG has its own checksums and lengths; its size bounds the decode.
            const auto png = pngHeader(image);
            if (!png || !sensibleSize(png->width, png->height))
                return false;
            continue;
        }
        const ByteReader dib(image);
        const auto headerSize = dib.u32(0), w = dib.u32(4), h = dib.u32(8), b = dib.u16(14),
                   c = dib.u32(16), used = dib.u32(32);
        if (!headerSize || !w || !h || !b || !c || !used || *headerSize < 40 || *c != kRgb)
            return false;
        const qint64 bits = *b;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        // The directory's size wins where it is given; measure for the larger of the two.
        const qint64 width = std::max<qint64>(*dirWidth, asSigned(*w));
        const qint64 height = std::max<qint64>(*dirHeight, asSigned(*h) / 2);
        if (!sensibleSize(width, height))
            return false;
        qint64 colours = 0;
        if (bits <= 8) {
            colours = *used ? qint64(*used) : qint64(1) << bits;
            if (colours > (qint64(1) << bits))
                return false;
        }
        const qint64 needed = qint64(*headerSize) + colours * 4 + rowBytes(width, bits) * height +
                              rowBytes(width, 1) * height;
        if (!dib.has(0, needed))
            return false;
    }
    return true;
}

int bestIconImage(QByteArrayView file) {
    const ByteReader bytes(file);
    const auto count = bytes.u16(4);
    if (!count)
        return -1;
    int best = -1;
    ImageMeasure bestMeasure;
    for (qint64 i = 0; i < *count; ++i) {
        const qint64 entry = 6 + i * 16;
        const auto dirWidth = bytes.u8(entry), dirHeight = bytes.u8(entry + 1),
                   length = bytes.u32(entry + 8), offset = bytes.u32(entry + 12);
        if (!dirWidth || !dirHeight || !length || !offset || !bytes.has(*offset, *length))
            continue;
        const QByteArrayView image = file.sliced(*offset, *length);
        std::optional<ImageMeasure> measure;
        if (isPng(image)) {
            measure = pngHeader(image);
        } else {
            const ByteReader dib(image);
            const auto w = dib.u32(4), h = dib.u32(8), b = dib.u16(14);
            if (w && h && b)
                // The decoder takes the directory's size where it gives one (0 there is 256).
                measure =
                    ImageMeasure{*dirWidth ? qint64(*dirWidth) : qint64(asSigned(*w)),
                                 *dirHeight ? qint64(*dirHeight) : asSigned(*h) / 2, qint64(*b)};
        }
        if (!measure)
            continue;
        const qint64 area = measure->width * measure->height;
        const qint64 bestArea = bestMeasure.width * bestMeasure.height;
        if (best < 0 || area > bestArea ||
            (area == bestArea && measure->depth > bestMeasure.depth)) {
            best = int(i);
            bestMeasure = *measure;
        }
    }
    return best;
}

QImage wholeColours(QImage image) {
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        QList<QRgb> table = image.colorTable();
        const qsizetype full = image.format() == QImage::Format_Indexed8 ? 256 : 2;
        while (table.size() < full)
            table.append(qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace platform
