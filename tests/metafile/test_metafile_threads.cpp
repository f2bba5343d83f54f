// The helper draws on one thread: its system-call filter ends a process that starts another, and
// Qt's raster engine and image code start threads of their own for the drawings below (pattern
// and hatch brushes, a bitmap under a clip and under a turn, gradients, raster operations, a
// bitmap of several megapixels). Each picture is drawn by the real helper under its real filter,
// and must come back drawn; the same pictures drawn in this process leave it with the threads it
// had.

#include "metafile/MetafileRender.h"
#include "tests/metafile/EmfBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

using testing::Emf;

constexpr int kSide = 200;

enum : quint32 {
    kEllipse = 42,
    kRectangle = 43,
    kSelectObject = 37,
    kCreateBrush = 39,
    kSetWorldTransform = 35,
    kBeginPath = 59,
    kEndPath = 60,
    kSelectClipPath = 67,
    kCreateDibPatternBrush = 94,
    kSetRop2 = 20,
    kBitBlt = 76,
    kGradientFill = 118,
};

QByteArray patternBrush() {
    // An 8 x 8 bitmap of two colours as the brush, an ellipse filled with it.
    Emf emf(kSide, kSide);
    QByteArray rows;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rows.append(((x + y) & 4) ? "\xff\x00\x00" : "\x00\x80\xff", 3);
    QByteArray info;
    for (qint32 v : {40, 8, 8})
        info.append(Emf::word(quint32(v)));
    info.append("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i)
        info.append(Emf::word(0));
    emf.record(kCreateDibPatternBrush, {1, 0, 32, 40, 72, qint32(rows.size())}, info + rows);
    emf.record(kSelectObject, {1});
    emf.record(kEllipse, {10, 10, 190, 190});
    return emf.bytes();
}

QByteArray hatchBrush() {
    Emf emf(kSide, kSide);
    emf.record(kCreateBrush, {1, 2, 0x0000C000, 5}); // hatched, green, HS_DIAGCROSS
    emf.record(kSelectObject, {1});
    emf.record(kRectangle, {5, 5, 195, 195});
    return emf.bytes();
}

QByteArray bitmapUnderClip() {
    Emf emf(kSide, kSide);
    emf.record(kBeginPath, {});
    emf.record(kEllipse, {0, 0, 200, 200});
    emf.record(kEndPath, {});
    emf.record(kSelectClipPath, {5}); // RGN_COPY
    emf.stretchDib(QRect(0, 0, 200, 200), 50, 50, Emf::solidBits(50, 50, 200, 30, 30));
    return emf.bytes();
}

QByteArray bitmapTurned() {
    Emf emf(kSide, kSide);
    const float c = 0.9f, s = 0.4358899f; // about 26 degrees
    emf.transform(kSetWorldTransform, {c, s, -s, c, 80, -20}, {});
    emf.stretchDib(QRect(10, 10, 150, 150), 40, 30, Emf::solidBits(40, 30, 30, 30, 200));
    return emf.bytes();
}

QByteArray largeBitmap() {
    // Five megapixels, stretched over the picture.
    Emf emf(kSide, kSide);
    emf.stretchDib(QRect(0, 0, 200, 200), 2500, 2000, Emf::solidBits(2500, 2000, 250, 160, 0));
    return emf.bytes();
}

QByteArray gradient() {
    Emf emf(kSide, kSide);
    // Two vertices (x, y, red, green, blue, alpha as 16-bit values) and a horizontal rectangle.
    const auto vertex = [](qint32 x, qint32 y, quint16 r, quint16 g, quint16 b) {
        return Emf::word(quint32(x)) + Emf::word(quint32(y)) +
               Emf::word(quint32(r) | quint32(g) << 16) + Emf::word(b);
    };
    emf.record(kGradientFill, {0, 0, 200, 200, 2, 1, 0},
               vertex(0, 0, 0xFF00, 0, 0) + vertex(200, 200, 0, 0, 0xFF00) + Emf::word(0) +
                   Emf::word(1));
    return emf.bytes();
}

QByteArray xorFill() {
    Emf emf(kSide, kSide);
    emf.record(kCreateBrush, {1, 0, 0x00FF0000, 0}); // solid blue
    emf.record(kSelectObject, {1});
    emf.record(kRectangle, {0, 0, 200, 200});
    emf.record(kSetRop2, {7}); // R2_XORPEN: blue on blue gives black
    emf.record(kEllipse, {20, 20, 180, 180});
    return emf.bytes();
}

QByteArray dstInvert() {
    Emf emf(kSide, kSide);
    emf.record(kCreateBrush, {1, 0, 0x000000FF, 0}); // solid red
    emf.record(kSelectObject, {1});
    emf.record(kRectangle, {0, 0, 200, 200});
    // BITBLT without a bitmap: DSTINVERT over the whole picture.
    emf.record(kBitBlt, {0, 0, 200, 200, 0, 0, 200, 200, 0x00550009, 0, 0, 0, 0,
                         0, 0, 0,   0,   0, 0, 0,   0,   0,          0, 0, 0});
    return emf.bytes();
}

// The colour the helper's answer holds at a pixel (premultiplied 32-bit pixels, row by row).
QRgb pixelOf(const QByteArray& answer, int x, int y) {
    return qFromLittleEndian<quint32>(answer.constData() + (qsizetype(y) * kSide + x) * 4);
}

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

bool near(QRgb p, QRgb wanted) {
    return qAlpha(p) == 255 && std::abs(qRed(p) - qRed(wanted)) < 24 &&
           std::abs(qGreen(p) - qGreen(wanted)) < 24 && std::abs(qBlue(p) - qBlue(wanted)) < 24;
}

} // namespace

class TestMetafileThreads : public QObject {
    Q_OBJECT

private slots:
    void drawnInProcessOnOneThread();
    void drawnUnderTheFilter_data();
    void drawnUnderTheFilter();
};

void addPictures() {
    QTest::addColumn<QByteArray>("emf");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("pattern brush") << patternBrush() << QPoint(100, 100) << QRgb(0);
    QTest::newRow("hatch brush") << hatchBrush() << QPoint(100, 100) << QRgb(0);
    QTest::newRow("bitmap under a clip")
        << bitmapUnderClip() << QPoint(100, 100) << qRgb(200, 30, 30);
    QTest::newRow("bitmap under a turn") << bitmapTurned() << QPoint(100, 100) << qRgb(30, 30, 200);
    QTest::newRow("five megapixels") << largeBitmap() << QPoint(100, 100) << qRgb(250, 160, 0);
    QTest::newRow("gradient") << gradient() << QPoint(100, 100) << QRgb(0);
    QTest::newRow("xor fill") << xorFill() << QPoint(100, 100) << qRgb(0, 0, 0);
    QTest::newRow("destination inverted") << dstInvert() << QPoint(100, 100) << qRgb(0, 255, 255);
}

// Before anything else of this process draws: no thread of Qt's pools may exist yet.
void TestMetafileThreads::drawnInProcessOnOneThread() {
    const int before = threadCount();
    QVERIFY(before >= 1);
    for (const QByteArray& emf : {patternBrush(), hatchBrush(), bitmapUnderClip(), bitmapTurned(),
                                  largeBitmap(), gradient(), xorFill(), dstInvert()})
        QVERIFY(!metafile::renderEmf(emf, QSize(kSide, kSide)).isNull());
    QCOMPARE(threadCount(), before);
}

void TestMetafileThreads::drawnUnderTheFilter_data() {
    addPictures();
}

void TestMetafileThreads::drawnUnderTheFilter() {
    QFETCH(QByteArray, emf);
    QFETCH(QPoint, at);
    QFETCH(QRgb, colour);
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-metafile"), {});
    QVERIFY(helper.waitForStarted());
    helper.write(QByteArrayLiteral("KMF1 emf 200 200 ") + QByteArray::number(emf.size()) + '\n');
    helper.write(emf);
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(30000));
    QVERIFY2(helper.exitStatus() == QProcess::NormalExit,
             qPrintable(QStringLiteral("killed by signal %1").arg(helper.exitCode())));
    QCOMPARE(helper.exitCode(), 0);
    const QByteArray answer = helper.readAllStandardOutput();
    QCOMPARE(answer.size(), qsizetype(kSide) * kSide * 4);
    const QRgb p = pixelOf(answer, at.x(), at.y());
    if (colour == 0) // a pattern: drawn, whatever the pixel
        QVERIFY2(qAlpha(pixelOf(answer, at.x(), at.y())) != 0 ||
                     qAlpha(pixelOf(answer, at.x() + 3, at.y())) != 0,
                 "nothing drawn");
    else
        QVERIFY2(near(p, colour), qPrintable(QString::number(p, 16)));
}

QTEST_MAIN(TestMetafileThreads)
#include "test_metafile_threads.moc"
