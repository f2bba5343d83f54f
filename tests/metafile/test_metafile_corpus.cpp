// The metafile corpus (tests/metafiles): every valid file is drawn by the helper's decoders and
// compared with its reference PNG, both stretched over the question's 200 x 200 box; every
// broken file is refused. Rows are named feature/file, so a regression names its feature.
//
// KELTO_METAFILE_CORPUS points the test at another corpus folder of the same layout;
// KELTO_METAFILE_OUT, when set, receives our drawings (for the side-by-side sheet).

#include "graphics/MetafileClient.h"
#include "metafile/MetafileRender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <QPainter>
#include <QtEndian>
#include <QtTest>
#include <algorithm>

namespace {

constexpr int kBox = 200;
// The difference is taken on blocks of kBlock x kBlock pixels: two right drawings differ in
// antialiasing and in font hinting by a pixel or two, which averaging over a block forgives,
// while a missing or misplaced shape, a wrong colour or a wrong frame stays visible.
constexpr int kBlock = 4;
// The difference is the mean absolute difference of the blocks' channels, 0 to 255. A file
// passes when its drawing is nearer to the reference than kShareOfEmpty of the way an empty
// (white) picture is, and never further than kLimit. Measured on the corpus: right drawings
// differ from their references by at most 0.17 of the empty picture's difference (glyph
// shapes and dot patterns of two renderers) and by at most 5.1 (Inkscape draws the dotted pen
// finer); losing a quarter of the ink, a text line, a bitmap or a gradient, or a frame off by a
// few pixels, fails.
constexpr double kShareOfEmpty = 0.25;
constexpr double kLimit = 6.0;

QString corpusDir() {
    const QByteArray other = qgetenv("KELTO_METAFILE_CORPUS");
    return other.isEmpty() ? QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles")
                           : QString::fromLocal8Bit(other);
}

// Lines of tab-separated fields, '#' starting a comment line.
QList<QStringList> readTable(const QString& path) {
    QList<QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            rows << line.split(QLatin1Char('\t'));
    }
    return rows;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage draw(const QString& path) {
    const QByteArray bytes = readFile(path);
    const QSize box(kBox, kBox);
    return path.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive)
               ? metafile::renderWmf(bytes, box)
               : metafile::renderEmf(bytes, box);
}

QImage onWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

double difference(const QImage& ours, const QImage& reference) {
    const QImage a = onWhite(ours), b = onWhite(reference);
    double total = 0;
    int count = 0;
    for (int by = 0; by + kBlock <= kBox; by += kBlock)
        for (int bx = 0; bx + kBlock <= kBox; bx += kBlock) {
            int sa[3] = {}, sb[3] = {};
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x) {
                    const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
                    sa[0] += qRed(pa), sa[1] += qGreen(pa), sa[2] += qBlue(pa);
                    sb[0] += qRed(pb), sb[1] += qGreen(pb), sb[2] += qBlue(pb);
                }
            for (int c = 0; c < 3; ++c)
                total += std::abs(sa[c] - sb[c]) / double(kBlock * kBlock);
            count += 3;
        }
    return total / count;
}

// The picture's drawing name: the file name less its producer's prefix and its extension.
QString drawingOf(const QString& fileName) {
    const QString base = QFileInfo(fileName).completeBaseName();
    const qsizetype dash = base.indexOf(QLatin1Char('-'));
    return dash < 0 ? base : base.mid(dash + 1);
}

} // namespace

class TestMetafileCorpus : public QObject {
    Q_OBJECT

private slots:
    void drawnLikeTheReference_data();
    void drawnLikeTheReference();
    void drawnByTheHelperAsHere_data();
    void drawnByTheHelperAsHere();
    void brokenFilesRefused_data();
    void brokenFilesRefused();
    void headerDescriptionIsNoExtension();
};

void TestMetafileCorpus::drawnLikeTheReference_data() {
    QTest::addColumn<QString>("file");
    const QString dir = corpusDir();
    QHash<QString, QString> features;
    for (const QStringList& row : readTable(dir + QLatin1String("/features.tsv")))
        if (row.size() >= 2)
            features.insert(row[0], row[1]);
    const QStringList files =
        QDir(dir + QLatin1String("/generated"))
            .entryList({QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files, QDir::Name);
    QVERIFY2(!files.isEmpty(), qPrintable(dir + QLatin1String(" holds no metafiles")));
    for (const QString& name : files) {
        const QString feature = features.value(drawingOf(name), QStringLiteral("other"));
        QTest::addRow("%s/%s", qPrintable(feature), qPrintable(name))
            << dir + QLatin1String("/generated/") + name;
    }
}

void TestMetafileCorpus::drawnLikeTheReference() {
    QFETCH(QString, file);
    const QString name = QFileInfo(file).fileName();
    const QImage ours = draw(file);
    const QByteArray out = qgetenv("KELTO_METAFILE_OUT");
    if (!out.isEmpty() && !ours.isNull())
        onWhite(ours).save(QString::fromLocal8Bit(out) + QLatin1Char('/') + name +
                           QLatin1String(".png"));
    QVERIFY2(!ours.isNull(), "not drawn: the valid metafile was refused");
    QCOMPARE(ours.size(), QSize(kBox, kBox));

    const QImage reference(QFileInfo(file).dir().filePath(QStringLiteral("../references/") + name +
                                                          QLatin1String(".png")));
    QVERIFY2(!reference.isNull(), "the reference PNG is missing");
    QCOMPARE(reference.size(), QSize(kBox, kBox));
    const double d = difference(ours, reference);
    QImage blank(reference.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    const double empty = difference(blank, reference);
    const double limit = std::min(kLimit, kShareOfEmpty * empty);
    qInfo("%s: difference %.2f (limit %.2f, an empty picture %.2f)", qPrintable(name), d, limit,
          empty);
    QVERIFY2(d <= limit, qPrintable(QStringLiteral("differs from the reference by %1, over %2")
                                        .arg(d, 0, 'f', 2)
                                        .arg(limit)));
}

// Every EMF of the corpus (LibreOffice's carry EMF+ records too; emfplus-* and emfdual-* are
// made of them), drawn by the real helper under its system-call filter: its pictures are ours
// pixel for pixel. Gradients, textures, hatches, colours that are not opaque and bitmaps under
// clips and transforms are what the painter would hand to threads of its own, which the filter
// forbids.
void TestMetafileCorpus::drawnByTheHelperAsHere_data() {
    QTest::addColumn<QString>("file");
    const QString dir = corpusDir() + QLatin1String("/generated");
    const QStringList files =
        QDir(dir).entryList({QStringLiteral("*.emf")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        QSKIP("this corpus has no EMF files");
    for (const QString& name : files)
        QTest::newRow(qPrintable(name)) << dir + QLatin1Char('/') + name;
}

void TestMetafileCorpus::drawnByTheHelperAsHere() {
    QFETCH(QString, file);
    const QByteArray bytes = readFile(file);
    const QImage here = metafile::renderEmf(bytes, QSize(kBox, kBox));
    QVERIFY(!here.isNull());
    const QImage helper = platform::renderMetafile(bytes, "emf", QSize(kBox, kBox));
    QVERIFY2(!helper.isNull(), "the helper drew nothing: refused, killed or out of time");
    QCOMPARE(helper.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             here.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestMetafileCorpus::brokenFilesRefused_data() {
    QTest::addColumn<QString>("file");
    const QString dir = corpusDir() + QLatin1String("/broken");
    const QStringList files = QDir(dir).entryList(
        {QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        QSKIP("this corpus has no broken files");
    for (const QString& name : files)
        QTest::newRow(qPrintable(name)) << dir + QLatin1Char('/') + name;
}

void TestMetafileCorpus::brokenFilesRefused() {
    QFETCH(QString, file);
    QVERIFY2(draw(file).isNull(), "a broken metafile was drawn instead of refused");
}

// The EMF header's own size is the smaller of its record size and the description's offset: a
// description that starts at offset 88 fills the place of the header's extension, and its
// characters are not a pixel format's size and offset.
void TestMetafileCorpus::headerDescriptionIsNoExtension() {
    const QByteArray original =
        readFile(QStringLiteral(KELTO_SOURCE_DIR "/tests/metafiles/generated/ink-shapes.emf"));
    QVERIFY(original.size() > 108);
    const auto u32 = [](const QByteArray& b, qsizetype at) {
        return qFromLittleEndian<quint32>(b.constData() + at);
    };
    const auto put32 = [](QByteArray& b, qsizetype at, quint32 v) {
        qToLittleEndian<quint32>(v, b.data() + at);
    };
    const quint32 headerSize = u32(original, 4);
    // "Kelto" and "Test", each ended by a zero, then a zero: read as cbPixelFormat and
    // offPixelFormat these would be 0x0065004B and 0x006F0074, far past the record.
    // Fourteen characters: records stay whole words.
    const QString text =
        QStringLiteral("Kelto") + QChar(0) + QStringLiteral("Test") + QString(4, QChar(0));
    QByteArray description(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray file = original.left(88) + description + original.mid(headerSize);
    put32(file, 4, quint32(88 + description.size()));
    put32(file, 48, quint32(file.size()));
    put32(file, 60, quint32(text.size()));
    put32(file, 64, 88);
    QCOMPARE(u32(file, 88), 0x0065004Bu);

    const QSize box(kBox, kBox);
    const QImage expected = metafile::renderEmf(original, box);
    QVERIFY(!expected.isNull());
    QCOMPARE(metafile::renderEmf(file, box), expected);
}

QTEST_MAIN(TestMetafileCorpus)
#include "test_metafile_corpus.moc"
