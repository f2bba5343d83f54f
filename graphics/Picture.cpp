#include "graphics/Picture.h"

#include "graphics/MetafileClient.h"
#include "graphics/PictureChecks.h"
#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace platform {
namespace {

// The read buffer is kept between loads up to this size.
constexpr qint64 kKeptBufferBytes = 4 * 1024 * 1024;

// The extension after the last point of the last part of the name, as written.
QString extensionOf(const QString& name) {
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? name.mid(dot + 1) : QString();
}

bool isPictureExtension(const QString& extension) {
    const QString kind = extension.toLower();
    return kind == QLatin1String("bmp") || kind == QLatin1String("ico") ||
           kind == QLatin1String("wmf") || kind == QLatin1String("emf");
}

QImage stretched(const QImage& image, QSize size) {
    return wholeColours(image).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The named format only: a reader that guesses from the content would show an icon named .bmp.
void useNamedFormatOnly(QImageReader& reader) {
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
}

QImage decodeBitmap(const QByteArray& bytes) {
    QImage image = readCheckedBitmap(bytes);
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    return image;
}

QImage decodeIcon(const QByteArray& bytes) {
    if (!checkIcon(bytes))
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    useNamedFormatOnly(reader);
    // An icon holds one image per size; the largest shows best when stretched. It is chosen
    // from the headers and decoded alone: an icon may name the same huge image many times.
    const int best = bestIconImage(bytes);
    QImage image;
    if (best < 0 || (best > 0 && !reader.jumpToImage(best)) || !reader.read(&image) ||
        image.isNull())
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    return image;
}

// The helper's name of a metafile format, "" for a picture that is not one.
const char* metafileFormat(const QString& extension) {
    const QString kind = extension.toLower();
    if (kind == QLatin1String("wmf"))
        return "wmf";
    if (kind == QLatin1String("emf"))
        return "emf";
    return "";
}

QImage drawMetafile(const QByteArray& bytes, const char* format, QSize size) {
    QImage image = renderMetafile(bytes, format, size);
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Metafile is not valid"));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Reads the whole file into bytes, up to the limit; a file over it leaves bytes empty, and so
// counts as invalid content. Anything but a regular file is the input/output error, unread.
void readPictureFile(const std::string& path, const QString& shownName, QByteArray& bytes) {
    InputFile file(path);
    file.requireRegular(shownName);
    // A read that the system fails is the input/output error too, and so takes the fallback.
    readAll(file, bytes, kMaxPictureFileBytes, shownName);
}

} // namespace

QImage decodePicture(const QByteArray& bytes, const QString& extension, QSize size) {
    const QString kind = extension.toLower();
    if (kind == QLatin1String("bmp"))
        return stretched(decodeBitmap(bytes), size);
    if (kind == QLatin1String("ico"))
        return stretched(decodeIcon(bytes), size);
    if (const char* format = metafileFormat(kind); *format)
        return drawMetafile(bytes, format, size);
    throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}

QImage loadPicture(std::string_view cp1251Name, QSize size, const QString& dir) {
    const QString shownName = fromCp1251(cp1251Name);
    const QString extension = extensionOf(shownName);
    if (!isPictureExtension(extension))
        throw EInvalidGraphic(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
    // One buffer serves every load: giving a picture's memory back to the system and taking
    // it again for the next costs as much as decoding it.
    thread_local QByteArray bytes;
    struct Release {
        QByteArray& b;
        ~Release() {
            if (b.capacity() > kKeptBufferBytes)
                b = QByteArray();
        }
    } release{bytes};
    readPictureFile(resolveTestFilePath(cp1251Name, dir), shownName, bytes);
    return decodePicture(bytes, extension, size);
}

void loadPictureAhead(std::string_view cp1251Name, QSize size, const QString& dir) {
    dropMetafileAhead();
    if (!metafileHelperPrepared())
        return;
    try {
        const QString shownName = fromCp1251(cp1251Name);
        const char* format = metafileFormat(extensionOf(shownName));
        if (!*format)
            return;
        QByteArray bytes;
        readPictureFile(resolveTestFilePath(cp1251Name, dir), shownName, bytes);
        if (!bytes.isEmpty())
            drawMetafileAhead(bytes, format, size);
    } catch (const std::exception&) {
        // The question's own load meets the same failure and reports it.
    }
}

} // namespace platform
