#include "metafile/Preload.h"

#include "metafile/FontText.h"

#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <iconv.h>

#include <vector>

namespace metafile {

namespace {

// The first drawing in a process pays for setting up the painter and the text engine. Done here
// with shapes and text unlike a picture's, it is paid before the picture comes, while a helper
// started ahead of need waits.
void warmDrawing() {
    QImage scratch(96, 48, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(0);
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkBlue, 1.5));
    painter.setBrush(Qt::yellow);
    painter.drawEllipse(QRectF(2, 2, 30, 20));
    painter.drawPolygon(QPolygonF({QPointF(40, 2), QPointF(60, 30), QPointF(35, 40)}));
    for (const char* family : {"", "Liberation Sans", "Liberation Serif"}) {
        QFont font;
        if (*family)
            font.setFamily(QLatin1String(family));
        for (const int pixels : {11, 17}) {
            font.setPixelSize(pixels);
            painter.setFont(font);
            painter.drawText(QPointF(4, 40), QStringLiteral("Wq 09 Жы"));
            // The players fill text as glyph outlines.
            QPainterPath outline;
            outline.addText(QPointF(4, 20), font, QStringLiteral("Wq 09 Жы"));
            painter.fillPath(outline, Qt::black);
        }
    }
}

} // namespace

struct Preloaded::Held {
    std::vector<QRawFont> faces;
    std::vector<iconv_t> converters;
};

Preloaded::Preloaded(bool fonts)
    : m_held(std::make_unique<Held>()) {
    // A face stays open while a font engine uses it, and every later engine of the same file
    // shares it; the raw fonts keep one engine of each.
    for (const QString& family : fonts ? QFontDatabase::families() : QStringList()) {
        for (const QString& style : QFontDatabase::styles(family)) {
            QRawFont face = QRawFont::fromFont(QFontDatabase::font(family, style, 12));
            if (face.isValid())
                m_held->faces.push_back(std::move(face));
        }
    }
    // The converters of text in a font's character set are cached once made.
    for (unsigned charSet = 0; charSet < 256; ++charSet)
        decodeFontText("A", charSet);
    // The C library loads a converter's module on first use and keeps it while one is open.
    for (const char* to : {"UTF-8", "UTF-16LE", "UTF-32LE", "LATIN1//TRANSLIT"}) {
        for (const char* from : {"UTF-8", "UTF-16LE", "UTF-32LE", "LATIN1"}) {
            const iconv_t converter = iconv_open(to, from);
            if (converter != iconv_t(-1))
                m_held->converters.push_back(converter);
        }
    }
    // Qt's image readers (the WMF decoder reads its bitmaps through them) look through the
    // plugin folders the first time they are asked for.
    QImageReader::supportedImageFormats();
    if (fonts)
        warmDrawing();
}

Preloaded::~Preloaded() {
    for (const iconv_t converter : m_held->converters)
        iconv_close(converter);
}

std::unique_ptr<Preloaded> preloadForDecoders(bool fonts) {
    return std::make_unique<Preloaded>(fonts);
}

} // namespace metafile
