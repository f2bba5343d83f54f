#include "metafile/Preload.h"

#include "metafile/FontText.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QRawFont>

#include <iconv.h>

#include <vector>

namespace metafile {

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
}

Preloaded::~Preloaded() {
    for (const iconv_t converter : m_held->converters)
        iconv_close(converter);
}

std::unique_ptr<Preloaded> preloadForDecoders(bool fonts) {
    return std::make_unique<Preloaded>(fonts);
}

} // namespace metafile
