// Picture loading by extension: formats, file names from Windows test files, invalid content.

#include "controls/TImage.h"
#include "graphics/Picture.h"
#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace platform;

using testfiles::writeFile;

namespace {

// Checks how loadPicture turns a file name into a picture of a given size, how resolveTestFileName
// finds the file, and how TImage holds and draws the result. The helpers build small bitmap, icon
// and metafile byte arrays by hand, so a test can break one field and know what every pixel ought
// to be. initTestCase fills one temporary folder with sample files, renamed copies and damaged
// copies, and the tests read from it and add files of their own. Failures are compared as text:
// outcomeOf turns an exception into its type name and message, so both are checked together.
const QString kExamples = QStringLiteral(KELTO_SOURCE_DIR "/examples");

// Stops the whole program through qFatal when the file cannot be opened, so callers use the bytes
// without checking them. A missing sample would make the damaged copies derived from it
// meaningless.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

QByteArray example(const char* name) {
    return readFile(kExamples + QLatin1Char('/') + name);
}

// Appends the low byte first whatever the host's byte order: 0x0F43 becomes 43 0F. The byte arrays
// below are built from this and put32.
void put16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
// The low half goes first, which keeps the full value little-endian: 0x00CC0020 becomes 20 00 CC
// 00.
void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

// A bitmap file: header, 40-byte info header, palette (BGRA entries) and pixel bytes as given.
QByteArray bitmap(qint32 width, qint32 height, quint16 bits, quint32 compression,
                  const QList<QRgb>& palette, const QByteArray& pixels) {
    QByteArray b("BM");
    // Pixels start right after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry. With two colours that is 14 + 40 + 8 = 62.
    const quint32 offset = 14 + 40 + quint32(palette.size()) * 4;
    put32(b, offset + quint32(pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, quint32(width));
    // The cast keeps the bit pattern of a negative height, so -2 is stored as FE FF FF FF. That is
    // how the top-down case in invalidBitmaps_data is made.
    put32(b, quint32(height));
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    put32(b, quint32(pixels.size()));
    put32(b, 2835);
    put32(b, 2835);
    // The colour count always equals the entries written below. Nothing checks it against the bit
    // depth, which lets a test ask for three colours in a 1-bit image.
    put32(b, quint32(palette.size()));
    put32(b, 0);
    for (QRgb c : palette)
        b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    // The pixel bytes are neither padded nor checked against width and height. The caller supplies
    // complete rows, or deliberately wrong ones.
    return b + pixels;
}

// A 24-bit bitmap of one colour.
QByteArray solidBitmap(int width, int height, QRgb colour) {
    QByteArray row;
    for (int x = 0; x < width; ++x)
        row.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
    // Bitmap rows take a multiple of four bytes. A width of 4 gives 12 bytes and needs no padding,
    // while a width of 5 gives 15 and gets one zero byte.
    while (row.size() % 4)
        row.append('\0');
    return bitmap(width, height, 24, 0, {}, row.repeated(height));
}

// An icon of 32-bit images of one colour each, one per size.
QByteArray icon(const QList<QPair<int, QRgb>>& images) {
    QByteArray head, data;
    put16(head, 0);
    put16(head, 1);
    put16(head, quint16(images.size()));
    // Position of the first image: a 6-byte header plus 16 bytes per entry. For two images it
    // starts at 38; a 16-pixel image takes 40 + 1024 + 64 = 1128 bytes, so the second starts at
    // 1166.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (const auto& [size, colour] : images) {
        QByteArray dib;
        put32(dib, 40);
        put32(dib, quint32(size));
        // An icon's bitmap header counts the colour rows and the mask rows together, hence twice
        // the visible height.
        put32(dib, quint32(size * 2));
        put16(dib, 1);
        put16(dib, 32);
        for (int i = 0; i < 6; ++i)
            put32(dib, 0);
        for (int i = 0; i < size * size; ++i)
            dib.append(char(qBlue(colour)))
                .append(char(qGreen(colour)))
                .append(char(qRed(colour)))
                .append(char(0xFF));
        // The mask has one bit per pixel, with rows rounded up to four bytes. Size 16 needs 4
        // bytes a row, 64 in all; size 48 needs 8 bytes a row, 384 in all.
        dib.append(QByteArray((size + 31) / 32 * 4 * size, '\0')); // mask: all shown
        head.append(char(size)).append(char(size)).append('\0').append('\0');
        put16(head, 1);
        put16(head, 32);
        put32(head, quint32(dib.size()));
        put32(head, offset);
        // Must follow the entry that uses the old value, so that the next entry points just past
        // this image.
        offset += quint32(dib.size());
        data += dib;
    }
    return head + data;
}

// A WMF of one record: a 2 x 2 bitmap (colours from the top left, row by row) stretched over a
// 100 x 100 picture.
QByteArray wmfWithBitmap(const QList<QRgb>& colours) {
    QByteArray dib;
    put32(dib, 40);
    put32(dib, 2);
    put32(dib, 2);
    put16(dib, 1);
    put16(dib, 24);
    for (int i = 0; i < 6; ++i)
        put32(dib, 0);
    // Row 1 is written first because the bitmap is stored from the bottom up. The colours at
    // indices 2 and 3 therefore come before those at 0 and 1.
    for (int row : {1, 0}) { // bottom-up
        for (int x = 0; x < 2; ++x) {
            const QRgb c = colours[row * 2 + x];
            dib.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        // Two pixels take 6 bytes, so two zeros bring the row to the required 8.
        dib.append(QByteArray(2, '\0'));
    }
    QByteArray record;
    put32(record, 0x00CC0020);                     // SRCCOPY
    put16(record, 0);                              // colours are RGB
    for (quint16 v : {2, 2, 0, 0, 100, 100, 0, 0}) // source h, w, y, x; target h, w, y, x
        put16(record, v);
    record += dib;
    QByteArray body;
    // The record's length in words, including its own size and function fields, which take 3
    // words. The parameters are 22 bytes and the bitmap 56, so this is 3 + 78 / 2 = 42.
    put32(body, quint32(3 + record.size() / 2));
    put16(body, 0x0F43); // StretchDIB
    body += record;
    // The end record has no parameters, so its length is just the 3 words of its size and function
    // fields.
    put32(body, 3);
    put16(body, 0); // end of file

    QByteArray file;
    put32(file, 0x9AC6CDD7);
    for (quint16 v : {0, 0, 0, 100, 100, 1440})
        put16(file, v);
    put32(file, 0);
    // The checksum is the XOR of the ten 16-bit words written so far. It has to be taken after the
    // last of them and before it is appended itself.
    quint16 sum = 0;
    for (int i = 0; i < file.size(); i += 2)
        sum ^= quint16(quint8(file[i]) | quint8(file[i + 1]) << 8);
    put16(file, sum);
    // The total in words covers the 9-word header and the body, but not the 22 bytes already in
    // the file. Here the body is 84 + 6 = 90 bytes, which gives 9 + 45 = 54.
    const quint32 words = 9 + quint32(body.size()) / 2;
    for (quint16 v : {1, 9, 0x0300})
        put16(file, v);
    put32(file, words);
    put16(file, 0);
    // Length of the largest record. The bitmap record's 42 words exceed the 3 of the end record.
    put32(file, quint32(3 + record.size() / 2));
    put16(file, 0);
    return file + body;
}

// The reference: Qt's own reader on the same bytes, stretched the same way.
QImage reference(const QByteArray& bytes, const char* format, QSize size) {
    // rasterMatchesReader compares with this result exactly, so the format, the order of
    // conversion and scaling, and the scaling mode all have to agree with what loadPicture does.
    return QImage::fromData(bytes, format)
        .convertToFormat(QImage::Format_RGB32)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The tolerance applies to each channel separately and is inclusive. Alpha is checked only on the
// first argument, so the pixel from the loaded picture goes first and the expected colour second.
bool near(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) > 200;
}

// Gives "ok" or the exception's type and message in one string. The image is written only after a
// successful load, so on failure the caller's image stays as it was. Exceptions of types not
// listed here pass through to the test.
QString outcomeOf(std::string_view name, const QString& dir, QImage* image = nullptr) {
    try {
        const QImage loaded = loadPicture(name, kPictureSize, dir);
        if (image)
            *image = loaded;
        return QStringLiteral("ok");
    } catch (const EInvalidGraphic& e) {
        return QStringLiteral("EInvalidGraphic: ") + e.message();
    } catch (const EFOpenError& e) {
        // The specific types are caught ahead of Exception, so that the text names the precise
        // type whenever one of them applies.
        return QStringLiteral("EFOpenError: ") + e.message();
    } catch (const Exception& e) {
        return QStringLiteral("Exception: ") + e.message();
    }
}

std::string cp1251(const QString& text) {
    return toCp1251(text);
}

} // namespace

// The temporary folder lives as long as the test object, so files written by one test remain
// visible to the later ones. A new file name must not differ only in case from one that another
// test looks up.
class TestPicture : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString dir() const { return m_dir.path(); }
    QString at(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        for (const char* name : {"reka.bmp", "default.bmp", "solnce.ico", "treugolnik.wmf",
                                 "krug.emf", "kvadrat.wmf", "romb.emf"})
            writeFile(at(QString::fromLatin1(name)), example(name));
        const QByteArray reka = example("reka.bmp");
        const QByteArray plain = example("default.bmp");
        const QByteArray ico = example("solnce.ico");
        const QByteArray emf = example("krug.emf");
        // The upper-case copies keep the content of the samples, so any difference in outcome
        // comes from the extension's case alone.
        writeFile(at("UPPER.BMP"), plain);
        writeFile(at("SUN.ICO"), ico);
        writeFile(at("TRI.WMF"), example("treugolnik.wmf"));
        writeFile(at("CIRCLE.EMF"), emf);
        // These three hold a valid bitmap under an unaccepted extension or none. The rows that
        // expect a refusal therefore show that the name decides, not the content.
        writeFile(at("pic.gif"), plain);
        writeFile(at("pic.jpg"), plain);
        writeFile(at("pic"), plain);
        // Only the two signature bytes are swapped; the rest is still a good bitmap.
        writeFile(at("notbm.bmp"), "MB" + plain.mid(2));
        writeFile(at("tiny.bmp"), "BM");
        writeFile(at("short.bmp"), plain.left(plain.size() - 64));
        // Dropping two bytes takes away the code that ends the RLE stream, while the pixel data
        // before it stays whole.
        writeFile(at("shortrle.bmp"), reka.left(reka.size() - 2));
        // From here on, good content sits under the wrong extension, or good files lose their
        // tail, so each reader has to check what it is given.
        writeFile(at("icon.bmp"), ico);
        writeFile(at("bitmap.ico"), plain);
        writeFile(at("shortico.ico"), ico.left(ico.size() - 100));
        writeFile(at("broken.wmf"), QByteArray(400, 'x'));
        writeFile(at("shortemf.emf"), emf.left(emf.size() - 40));
        writeFile(at("bitmap.emf"), plain);
        writeFile(at("empty.wmf"), QByteArray());
        // A folder with a picture's name: it exists, but it cannot be read as a file, so the load
        // must report an open error and not an invalid bitmap.
        QDir(dir()).mkpath("folder.bmp");
        writeFile(at(QStringLiteral("река.bmp")), plain);
        writeFile(at("pics/sub/reka.bmp"), reka);
        writeFile(at("Mixed.Bmp"), plain);
    }

    // Each row is a complete expectation: the outcome text must match outcomeOf exactly. Rows that
    // fail carry the point (-1, -1) and no colour, because there is no picture to probe.
    void load_data() {
        QTest::addColumn<QByteArray>("name"); // as a test file gives it, Windows-1251
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QPoint>("probe");  // a pixel of the 200 x 200 picture ...
        QTest::addColumn<QColor>("colour"); // ... and the colour the sample draws there

        const auto name = [](const QString& s) { return QByteArray::fromStdString(cp1251(s)); };
        const QPoint none(-1, -1);
        const QString ok = QStringLiteral("ok");
        const QString badBmp = QStringLiteral("EInvalidGraphic: Bitmap image is not valid");
        const QString badIco = QStringLiteral("EInvalidGraphic: Icon image is not valid");
        const QString badMeta = QStringLiteral("EInvalidGraphic: Metafile is not valid");

        QTest::newRow("bmp, RLE8")
            << name("reka.bmp") << ok << QPoint(2, 2) << QColor(150, 200, 240);
        QTest::newRow("bmp") << name("default.bmp") << ok << QPoint(2, 2) << QColor(212, 212, 212);
        QTest::newRow("ico") << name("solnce.ico") << ok << QPoint(100, 100)
                             << QColor(255, 220, 40);
        QTest::newRow("wmf") << name("treugolnik.wmf") << ok << QPoint(120, 150)
                             << QColor(255, 240, 170);
        QTest::newRow("emf") << name("krug.emf") << ok << QPoint(60, 140) << QColor(220, 245, 230);
        QTest::newRow("wmf without text")
            << name("kvadrat.wmf") << ok << QPoint(100, 40) << QColor(190, 220, 250);
        QTest::newRow("emf without text")
            << name("romb.emf") << ok << QPoint(70, 80) << QColor(250, 230, 180);
        QTest::newRow("BMP upper case")
            << name("UPPER.BMP") << ok << QPoint(2, 2) << QColor(212, 212, 212);
        QTest::newRow("ICO upper case")
            << name("SUN.ICO") << ok << QPoint(100, 100) << QColor(255, 220, 40);
        QTest::newRow("WMF upper case")
            << name("TRI.WMF") << ok << QPoint(120, 150) << QColor(255, 240, 170);
        QTest::newRow("EMF upper case")
            << name("CIRCLE.EMF") << ok << QPoint(60, 140) << QColor(220, 245, 230);

        QTest::newRow("gif") << name("pic.gif")
                             << "EInvalidGraphic: Unknown picture file extension (.gif)" << none
                             << QColor();
        QTest::newRow("jpg") << name("pic.jpg")
                             << "EInvalidGraphic: Unknown picture file extension (.jpg)" << none
                             << QColor();
        QTest::newRow("no extension")
            << name("pic") << "EInvalidGraphic: Unknown picture file extension (.)" << none
            << QColor();
        // The file does not exist either, yet the extension error is expected, so the extension
        // has to be judged before the file is opened.
        QTest::newRow("unknown and missing")
            << name("nothere.png") << "EInvalidGraphic: Unknown picture file extension (.png)"
            << none << QColor();
        // The extension must come from the last part of the path, with the backslash taken as a
        // separator. Otherwise the message would show ".d\picture".
        QTest::newRow("point in folder name only")
            << name("pics.d\\picture") << "EInvalidGraphic: Unknown picture file extension (.)"
            << none << QColor();

        QTest::newRow("not BM") << name("notbm.bmp") << badBmp << none << QColor();
        QTest::newRow("two bytes") << name("tiny.bmp") << badBmp << none << QColor();
        QTest::newRow("cut short") << name("short.bmp") << badBmp << none << QColor();
        QTest::newRow("RLE without end code") << name("shortrle.bmp") << badBmp << none << QColor();
        QTest::newRow("icon named bmp") << name("icon.bmp") << badBmp << none << QColor();
        QTest::newRow("bitmap named ico") << name("bitmap.ico") << badIco << none << QColor();
        QTest::newRow("icon cut short") << name("shortico.ico") << badIco << none << QColor();
        QTest::newRow("wmf garbage") << name("broken.wmf") << badMeta << none << QColor();
        QTest::newRow("wmf empty") << name("empty.wmf") << badMeta << none << QColor();
        QTest::newRow("emf cut short") << name("shortemf.emf") << badMeta << none << QColor();
        QTest::newRow("bitmap named emf") << name("bitmap.emf") << badMeta << none << QColor();

        QTest::newRow("missing") << name("nothere.bmp")
                                 << "EFOpenError: Cannot open file nothere.bmp" << none << QColor();
        QTest::newRow("missing metafile")
            << name("nothere.wmf") << "EFOpenError: Cannot open file nothere.wmf" << none
            << QColor();
        QTest::newRow("directory")
            << name("folder.bmp") << "EFOpenError: Cannot open file folder.bmp" << none << QColor();
        // The message repeats the name as the test file gave it, with its backslash and letter
        // case, and not the path it was resolved to.
        QTest::newRow("missing, shown as written")
            << name(QStringLiteral("Нет\\такого.BMP"))
            << QStringLiteral("EFOpenError: Cannot open file Нет\\такого.BMP") << none << QColor();

        QTest::newRow("Cyrillic name")
            << name(QStringLiteral("река.bmp")) << ok << QPoint(2, 2) << QColor(212, 212, 212);
        QTest::newRow("Cyrillic, other case")
            << name(QStringLiteral("РЕКА.BMP")) << ok << QPoint(2, 2) << QColor(212, 212, 212);
        QTest::newRow("backslash")
            << name("pics\\sub\\reka.bmp") << ok << QPoint(2, 2) << QColor(150, 200, 240);
        QTest::newRow("backslash, other case")
            << name("PICS\\Sub\\REKA.bmp") << ok << QPoint(2, 2) << QColor(150, 200, 240);
        // The file on disk is Mixed.Bmp, so neither spelling can be reached just by lowering or
        // raising the case of the request.
        QTest::newRow("other case")
            << name("mixed.bmp") << ok << QPoint(2, 2) << QColor(212, 212, 212);
    }

    void load() {
        QFETCH(QByteArray, name);
        QFETCH(QString, outcome);
        QFETCH(QPoint, probe);
        QFETCH(QColor, colour);
        QImage image;
        QCOMPARE(outcomeOf(name.toStdString(), dir(), &image), outcome);
        // The pixel is read only after a successful load, since the probe of a failing row lies
        // outside any image.
        if (outcome == QLatin1String("ok")) {
            QCOMPARE(image.size(), kPictureSize);
            const QRgb seen = image.pixel(probe);
            QVERIFY2(near(seen, colour.rgb()), qPrintable(QStringLiteral("%1 at (%2,%3)")
                                                              .arg(QColor(seen).name())
                                                              .arg(probe.x())
                                                              .arg(probe.y())));
        }
    }

    // Raster pictures show what Qt's own reader makes of the same bytes, stretched.
    void rasterMatchesReader_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("rle8, square") << "reka.bmp" << QByteArray("bmp") << QSize(200, 200);
        QTest::newRow("8 bit, squeezed") << "default.bmp" << QByteArray("bmp") << QSize(300, 40);
    }
    void rasterMatchesReader() {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        const QImage loaded = loadPicture(file.toStdString(), size, dir());
        QCOMPARE(loaded.size(), size);
        // An exact comparison, including the pixel format. The square case enlarges or shrinks
        // evenly, and the 300 x 40 one changes the proportions, so both directions are scaled
        // independently.
        QCOMPARE(loaded, reference(readFile(at(file)), format, size));
    }

    // Pixels that an RLE stream leaves out are colour 0 of the palette, never leftover memory.
    void rleSkippedPixelsAreColourZero() {
        const QList<QRgb> palette{qRgb(10, 120, 30), qRgb(200, 0, 0)};
        // Row 0 (the bottom): two pixels of colour 1, then end of bitmap.
        const QByteArray stream("\x02\x01\x00\x01", 4);
        writeFile(at("skips.bmp"), bitmap(8, 4, 8, 1, palette, stream));
        // Loading at the bitmap's own 8 x 4 size avoids blending between neighbours, which allows
        // a tolerance of 0.
        const QImage image = loadPicture("skips.bmp", QSize(8, 4), dir());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // The run lies in the bottom row, which is y = 3 in the loaded image. The other 30
                // pixels were never written by the stream.
                const QRgb want = (y == 3 && x < 2) ? palette[1] : palette[0];
                QVERIFY2(near(image.pixel(x, y), want, 0),
                         qPrintable(QString("(%1,%2)").arg(x).arg(y)));
            }
    }

    // Pixels may name colours beyond the colour table; they show black and read nothing beyond it.
    void coloursBeyondTableAreBlack() {
        const QList<QRgb> palette{qRgb(10, 120, 30), qRgb(200, 0, 0)};
        writeFile(at("indices.bmp"),
                  bitmap(4, 1, 8, 0, palette, QByteArray("\x00\x01\x05\xff", 4)));
        const QImage image = loadPicture("indices.bmp", QSize(4, 1), dir());
        const QRgb want[] = {palette[0], palette[1], qRgb(0, 0, 0), qRgb(0, 0, 0)};
        for (int x = 0; x < 4; ++x)
            QVERIFY2(near(image.pixel(x, 0), want[x], 0), qPrintable(QString::number(x)));
    }

    // Headers that promise more than the file holds, or that no decoder should trust.
    void invalidBitmaps_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A sound file of 54 header bytes and three rows of 12, 90 bytes in all. The first six
        // cases are copies of it with one thing changed, written at the byte offsets of the
        // header.
        const QByteArray good = solidBitmap(4, 3, qRgb(1, 2, 3));
        QByteArray wide = good;
        // A row of five pixels takes 15 bytes, padded to 16. Three rows need 48 bytes, but only 36
        // are there.
        qToLittleEndian<qint32>(5, wide.data() + 18); // width 5: rows no longer fit
        QByteArray offset = good;
        // The pixel position is set to the file's own length, 90, so it points just past the last
        // byte and leaves no pixels.
        qToLittleEndian<quint32>(quint32(good.size()), offset.data() + 10);
        QByteArray zeroWidth = good;
        qToLittleEndian<qint32>(0, zeroWidth.data() + 18);
        QByteArray huge = good;
        // A million pixels each way makes 2 to the power of 40 pixels, a count that does not fit
        // in 32 bits. The size check must not wrap round to a small number.
        qToLittleEndian<qint32>(1 << 20, huge.data() + 18);
        qToLittleEndian<qint32>(1 << 20, huge.data() + 22);
        QByteArray badBits = good;
        qToLittleEndian<quint16>(7, badBits.data() + 28);
        QByteArray header = good;
        qToLittleEndian<quint32>(41, header.data() + 14);
        QTest::newRow("width beyond data") << wide;
        QTest::newRow("pixels at the end") << offset;
        QTest::newRow("zero width") << zeroWidth;
        QTest::newRow("huge") << huge;
        QTest::newRow("7 bits") << badBits;
        QTest::newRow("unknown header") << header;
        QTest::newRow("palette beyond file")
            << bitmap(2, 2, 8, 0, {qRgb(0, 0, 0)}, QByteArray(8, '\0')).left(14 + 40 + 2);
        QTest::newRow("more colours than bits")
            << bitmap(2, 2, 1, 0, {1, 2, 3}, QByteArray(8, '\0'));
        QTest::newRow("RLE delta past end")
            << bitmap(4, 2, 8, 1, {1, 2}, QByteArray("\x00\x02\x01", 3));
        QTest::newRow("RLE absolute run past end")
            << bitmap(4, 2, 8, 1, {1, 2}, QByteArray("\x00\x04\x01\x01", 4));
        QTest::newRow("RLE4 with 8 bits") << bitmap(4, 2, 8, 2, {1, 2}, QByteArray("\x00\x01", 2));
        // The stream is just a valid end code, so the negative height combined with RLE is the one
        // thing to refuse.
        QTest::newRow("top-down RLE") << bitmap(4, -2, 8, 1, {1, 2}, QByteArray("\x00\x01", 2));
        QTest::newRow("JPEG inside") << bitmap(2, 2, 24, 4, {}, QByteArray(16, '\0'));
    }
    void invalidBitmaps() {
        QFETCH(QByteArray, bytes);
        writeFile(at("case.bmp"), bytes);
        QCOMPARE(outcomeOf("case.bmp", dir()),
                 QStringLiteral("EInvalidGraphic: Bitmap image is not valid"));
        // The same file with its header mended loads: the case is about that one field.
        writeFile(at("good.bmp"), solidBitmap(4, 3, qRgb(1, 2, 3)));
        QCOMPARE(outcomeOf("good.bmp", dir()), QStringLiteral("ok"));
    }

    void iconShowsLargestImage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("largest last")
            << icon({{16, qRgb(255, 0, 0)}, {48, qRgb(0, 0, 255)}}) << QColor(0, 0, 255);
        QTest::newRow("largest first")
            << icon({{32, qRgb(0, 160, 0)}, {16, qRgb(255, 0, 0)}, {24, qRgb(0, 0, 255)}})
            << QColor(0, 160, 0);
    }
    void iconShowsLargestImage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, colour);
        writeFile(at("sizes.ico"), bytes);
        const QImage image = loadPicture("sizes.ico", kPictureSize, dir());
        QVERIFY(near(image.pixel(100, 100), colour.rgb(), 0));
    }

    // A bitmap inside a WMF goes through the same checks and reader as a bitmap file.
    void wmfDrawsItsBitmap() {
        const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                  qRgb(255, 255, 0)};
        writeFile(at("dib.wmf"), wmfWithBitmap(colours));
        const QImage image = loadPicture("dib.wmf", kPictureSize, dir());
        // Each of the four pixels covers a quarter of the 200 x 200 picture, 100 on a side. The
        // points lie 20 in from the corners, away from the blended edges, in the same order as the
        // colours.
        const QPoint corners[] = {{20, 20}, {180, 20}, {20, 180}, {180, 180}};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(image.pixel(corners[i]), colours[i]),
                     qPrintable(QColor(image.pixel(corners[i])).name()));
    }

    // Expected paths use the spelling found on disk when the file exists. A missing name keeps the
    // letter case it was given, with backslashes turned into slashes.
    void resolve_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("path"); // relative to the folder; empty: the exact name back
        const auto name = [](const QString& s) { return QByteArray::fromStdString(cp1251(s)); };
        QTest::newRow("exact") << name("reka.bmp") << "reka.bmp";
        QTest::newRow("case of the name") << name("REKA.BMP") << "reka.bmp";
        QTest::newRow("Cyrillic") << name(QStringLiteral("река.bmp")) << QStringLiteral("река.bmp");
        QTest::newRow("Cyrillic case")
            << name(QStringLiteral("Река.Bmp")) << QStringLiteral("река.bmp");
        QTest::newRow("backslashes") << name("pics\\sub\\reka.bmp") << "pics/sub/reka.bmp";
        QTest::newRow("folders in any case") << name("Pics/SUB\\Reka.bmp") << "pics/sub/reka.bmp";
        QTest::newRow("help file") << name("KELTO.REF") << "kelto.ref";
        QTest::newRow("missing") << name("Nothing.bmp") << "Nothing.bmp";
        QTest::newRow("missing folder") << name("none\\reka.bmp") << "none/reka.bmp";
    }
    void resolve() {
        QFETCH(QByteArray, name);
        QFETCH(QString, path);
        // This file stays in the folder, and workingDirectoryByDefault looks it up later. Test
        // slots run in the order they are declared, so this one has to stay ahead of it.
        writeFile(at("kelto.ref"), "help");
        QCOMPARE(resolveTestFileName(name.toStdString(), dir()), QDir(dir()).filePath(path));
    }

    // A name without a folder is looked up in the working directory.
    void workingDirectoryByDefault() {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir()));
        const QString outcome = outcomeOf("REKA.bmp", QStringLiteral("."));
        const QString resolved = resolveTestFileName("Kelto.Ref");
        // The working directory belongs to the whole process. It is put back before the
        // comparisons, because a failing QCOMPARE leaves the function at once.
        QDir::setCurrent(before);
        QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(resolved, QStringLiteral("./kelto.ref"));
    }

    // The image box keeps its picture when a load fails, and shows a new one stretched.
    void imageBoxStretchesAndKeepsOnFailure() {
        TImage box;
        box.resize(40, 20);
        QImage quarters(2, 2, QImage::Format_RGB32);
        quarters.setPixel(0, 0, qRgb(255, 0, 0));
        quarters.setPixel(1, 0, qRgb(0, 255, 0));
        quarters.setPixel(0, 1, qRgb(0, 0, 255));
        quarters.setPixel(1, 1, qRgb(255, 255, 0));
        box.setPicture(quarters);
        try {
            // loadPicture throws while the argument is being worked out, so setPicture is not
            // called and the earlier picture must still be there.
            box.setPicture(loadPicture("notbm.bmp", kPictureSize, dir()));
            QFAIL("an invalid bitmap loaded");
        } catch (const EInvalidGraphic&) {
        }
        QCOMPARE(box.picture(), quarters);

        QImage shot(box.size(), QImage::Format_RGB32);
        shot.fill(Qt::black);
        box.render(&shot);
        // The box is 40 x 20, so each source pixel covers 20 x 10. The probes sit one pixel in
        // from each corner, where the colour is expected unblended.
        QCOMPARE(shot.pixel(1, 1), qRgb(255, 0, 0));
        QCOMPARE(shot.pixel(38, 1), qRgb(0, 255, 0));
        QCOMPARE(shot.pixel(1, 18), qRgb(0, 0, 255));
        QCOMPARE(shot.pixel(38, 18), qRgb(255, 255, 0));

        box.setPicture(QImage());
        QVERIFY(box.picture().isNull());
        QImage cleared(box.size(), QImage::Format_RGB32);
        cleared.fill(Qt::black);
        // Empty render flags leave out the window background, which would otherwise cover the
        // black fill. A pixel that is still black then shows that the box drew nothing there once
        // its picture was cleared.
        box.render(&cleared, QPoint(), QRegion(), QWidget::RenderFlags());
        QCOMPARE(cleared.pixel(38, 18), qRgb(0, 0, 0));
    }
};

QTEST_MAIN(TestPicture)
#include "test_picture.moc"
