// EMF: libemf2svg turns the records into SVG, which Qt SVG draws at the wanted size. Kept apart
// so that a better decoder can take its place.

#include "metafile/MetafileRender.h"

#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace metafile {
namespace {

// The record frame of an EMF: a header record first, every record a whole number of words that
// lies inside the file, an end-of-file record last. libemf2svg trusts these.
bool recordsFit(QByteArrayView bytes) {
    const auto u32 = [&](qsizetype at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
               quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
    };
    constexpr quint32 kHeader = 1, kEof = 14;
    if (bytes.size() < 88 || u32(0) != kHeader || u32(40) != 0x464D4520) // " EMF"
        return false;
    qsizetype at = 0;
    quint32 type = 0;
    while (at + 8 <= bytes.size()) {
        type = u32(at);
        const quint32 size = u32(at + 4);
        if (size < 8 || size % 4 != 0 || size > quint64(bytes.size() - at))
            return false;
        at += size;
        if (type == kEof)
            return true;
    }
    return false;
}

} // namespace

QImage renderEmf(QByteArrayView bytes, QSize size) {
    if (size.isEmpty() || !recordsFit(bytes))
        return {};
    QByteArray data(bytes.data(), bytes.size());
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
