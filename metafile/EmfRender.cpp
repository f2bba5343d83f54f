// EMF: libemf2svg turns the records into SVG, which Qt SVG draws at the wanted size. Kept apart
// so that a better decoder can take its place.

#include "metafile/MetafileRender.h"

#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// libuemf's check of one record against its own size (uemf_safe.h of libuemf, the record reader
// under libemf2svg, which does not call it itself).
extern "C" int U_emf_record_safe(const char* record);

namespace metafile {
namespace {

quint32 u32At(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
           quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
}

void clearU32(QByteArray& bytes, qsizetype at) {
    std::memset(bytes.data() + at, 0, 4);
}

// An optional part of the header (description, pixel format): a part of length 0 has its offset
// cleared, since the converter reads at the offset whatever the length; any other lies inside
// the header record.
bool headerPartFits(QByteArray& bytes, quint32 headerSize, qsizetype lengthAt, qsizetype offsetAt,
                    quint32 unit) {
    const quint64 length = quint64(u32At(bytes, lengthAt)) * unit;
    const quint64 offset = u32At(bytes, offsetAt);
    if (length == 0) {
        clearU32(bytes, offsetAt);
        return true;
    }
    return offset >= 88 && offset + length <= headerSize;
}

// The record frame of an EMF: a header record first, every record a whole number of words that
// lies inside the file and whose fields lie inside the record, an end-of-file record last.
// libemf2svg trusts all of these. Mends the header's empty optional parts in place.
bool wholeRecords(QByteArray& bytes) {
    constexpr quint32 kHeader = 1, kEof = 14;
    if (bytes.size() < 88 || u32At(bytes, 0) != kHeader || u32At(bytes, 40) != 0x464D4520) // " EMF"
        return false;
    const quint32 headerSize = u32At(bytes, 4);
    if (headerSize < 88 || headerSize > quint64(bytes.size()))
        return false;
    if (!headerPartFits(bytes, headerSize, 60, 64, 2))
        return false;
    if (headerSize >= 100 && !headerPartFits(bytes, headerSize, 88, 92, 1))
        return false;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        const quint32 type = u32At(bytes, at);
        const quint32 size = u32At(bytes, at + 4);
        if (size < 8 || size % 4 != 0 || size > quint64(bytes.size() - at))
            return false;
        if (!U_emf_record_safe(bytes.constData() + at))
            return false;
        at += size;
        if (type == kEof)
            return true;
    }
    return false;
}

} // namespace

bool emfMayDrawText(QByteArrayView bytes) {
    QByteArray data(bytes.data(), bytes.size());
    if (!wholeRecords(data))
        return true;
    // Text records, and comments, which may carry EMF+ records with text of their own.
    constexpr quint32 kComment = 70, kExtTextOutA = 83, kExtTextOutW = 84, kPolyTextOutA = 96,
                      kPolyTextOutW = 97, kSmallTextOut = 108, kEof = 14;
    for (qsizetype at = 0; at + 8 <= data.size();) {
        const quint32 type = u32At(data, at);
        if (type == kComment || type == kExtTextOutA || type == kExtTextOutW ||
            type == kPolyTextOutA || type == kPolyTextOutW || type == kSmallTextOut)
            return true;
        if (type == kEof)
            return false;
        at += u32At(data, at + 4);
    }
    return true;
}

QImage renderEmf(QByteArrayView bytes, QSize size) {
    QByteArray data(bytes.data(), bytes.size());
    if (size.isEmpty() || !wholeRecords(data))
        return {};
    char nameSpace[] = "svg";
    generatorOptions options{};
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char* svg = nullptr;
    size_t svgLength = 0;
    const int ok = emf2svg(data.data(), size_t(data.size()), &svg, &svgLength, &options);
    const std::unique_ptr<char, decltype(&std::free)> owned(svg, &std::free);
    if (!ok || !svg || svgLength == 0)
        return {};

    QSvgRenderer renderer(QByteArray(svg, qsizetype(svgLength)));
    if (!renderer.isValid())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

} // namespace metafile
