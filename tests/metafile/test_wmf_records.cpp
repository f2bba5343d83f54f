// WMF records built by hand, where the corpus showed a fault: the picture's frame is its
// placeable box (not the drawn shapes' bounds), and region objects come in the short header that
// libUEMF writes as well as in the format's own.

#include "metafile/MetafileRender.h"

#include <QtEndian>
#include <QtTest>

namespace {

class Wmf {
public:
    // A placeable header with the given box (logical units, 1000 a inch) and the metafile header.
    Wmf(qint16 left, qint16 top, qint16 right, qint16 bottom) {
        u32(0x9AC6CDD7);
        u16(0);
        for (qint16 v : {left, top, right, bottom})
            u16(quint16(v));
        u16(1000);
        u32(0);
        u16(0); // checksum, not checked
        u16(1); // memory metafile
        u16(9);
        u16(0x0300);
        u32(0); // size: set by bytes()
        u16(8);
        u32(0);
        u16(0);
    }
    Wmf& record(quint16 function, std::initializer_list<quint16> params) {
        u32(3 + quint32(params.size()));
        u16(function);
        for (quint16 p : params)
            u16(p);
        return *this;
    }
    QByteArray bytes() {
        record(0x0000, {});
        QByteArray out = b_;
        qToLittleEndian<quint32>(quint32((out.size() - 22) / 2), out.data() + 22 + 6);
        return out;
    }

private:
    void u16(quint16 v) { b_.append(char(v & 0xFF)).append(char(v >> 8)); }
    void u32(quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    }
    QByteArray b_;
};

constexpr quint16 kCreateBrush = 0x02FC, kSelectObject = 0x012D, kRectangle = 0x041B,
                  kCreatePen = 0x02FA, kCreateRegion = 0x06FF, kFillRegion = 0x0228;

bool isRed(QRgb p) {
    return qAlpha(p) == 255 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Red pixels of a 100 x 100 drawing, as a box.
QRect redBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestWmfRecords : public QObject {
    Q_OBJECT

private slots:
    void frameIsThePlaceableBox();
    void regionHeaders_data();
    void regionHeaders();
};

// A red square in the middle half of a 0..1000 box fills the middle half of the image; drawn
// to its own bounds it would fill all of it.
void TestWmfRecords::frameIsThePlaceableBox() {
    Wmf wmf(0, 0, 1000, 1000);
    wmf.record(kCreatePen, {5, 0, 0, 0, 0}) // null pen
        .record(kSelectObject, {0})
        .record(kCreateBrush, {0, 0x00FF, 0, 0}) // solid red: COLORREF 0x000000FF
        .record(kSelectObject, {1})
        .record(kRectangle, {750, 750, 250, 250}); // bottom, right, top, left
    const QImage image = metafile::renderWmf(wmf.bytes(), QSize(100, 100));
    QVERIFY(!image.isNull());
    const QRect box = redBox(image);
    QVERIFY2(qAbs(box.left() - 25) <= 1 && qAbs(box.right() - 74) <= 1 &&
                 qAbs(box.top() - 25) <= 1 && qAbs(box.bottom() - 74) <= 1,
             qPrintable(QStringLiteral("red at %1,%2 %3x%4")
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())));
}

void TestWmfRecords::regionHeaders_data() {
    QTest::addColumn<bool>("shortHeader");
    QTest::newRow("format's header, four-byte object count") << false;
    QTest::newRow("libUEMF's header, two-byte object count") << true;
}

// One scan of one rectangle, x 100..400, y 200..600, filled red through FILLREGION.
void TestWmfRecords::regionHeaders() {
    QFETCH(bool, shortHeader);
    std::vector<quint16> region = {0, 6}; // nextInChain, object type
    if (shortHeader)
        region.push_back(0); // object count, two bytes
    else
        region.insert(region.end(), {0, 0});
    const std::size_t sizeAt = region.size();
    region.insert(region.end(), {0, 1, 6, 100, 200, 400, 600}); // size, scans, max, bounds
    region.insert(region.end(), {2, 200, 600, 100, 400, 2});    // the scan
    region[sizeAt] = quint16(region.size() * 2);                // the region's bytes
    Wmf wmf(0, 0, 1000, 1000);
    wmf.record(kCreateBrush, {0, 0x00FF, 0, 0});
    QByteArray bytes = wmf.bytes();
    // Insert the region record by hand before the end record: its parameters are a vector.
    QByteArray record;
    const auto put16 = [&](quint16 v) { record.append(char(v & 0xFF)).append(char(v >> 8)); };
    put16(quint16(3 + region.size()));
    put16(0);
    put16(kCreateRegion);
    for (quint16 p : region)
        put16(p);
    for (quint16 p :
         {quint16(5), quint16(0), kFillRegion, quint16(1), quint16(0)}) // region 1, brush 0
        put16(p);
    bytes.insert(bytes.size() - 6, record);
    qToLittleEndian<quint32>(quint32((bytes.size() - 22) / 2), bytes.data() + 22 + 6);

    const QImage image = metafile::renderWmf(bytes, QSize(100, 100));
    QVERIFY(!image.isNull());
    const QRect box = redBox(image);
    QVERIFY2(qAbs(box.left() - 10) <= 1 && qAbs(box.right() - 39) <= 1 &&
                 qAbs(box.top() - 20) <= 1 && qAbs(box.bottom() - 59) <= 1,
             qPrintable(QStringLiteral("red at %1,%2 %3x%4")
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())));
}

QTEST_MAIN(TestWmfRecords)
#include "test_wmf_records.moc"
