// EMF+ records as the helper's EMF decoder plays them: which of a file's EMF records still draw
// once it has EMF+ (dual files, GetDC, a header that is missing, records the player does not
// know), objects that come in pieces, records that do not fit their comment, saved states and
// clip modes. Each picture is built here, record by record, 100 x 100 device pixels at 96 dpi,
// and drawn at 100 x 100, so that a logical unit is a pixel.

#include "metafile/MetafileRender.h"

#include <QColor>
#include <QImage>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <initializer_list>

namespace {

constexpr int kSide = 100;
constexpr quint16 kHeader = 0x4001, kEof = 0x4002, kGetDc = 0x4004, kObject = 0x4008,
                  kFillRects = 0x400A, kDrawString = 0x401C, kSave = 0x4025, kRestore = 0x4026,
                  kTranslate = 0x402D, kSetClipRect = 0x4032;

QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray f32(float v) {
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

QByteArray rectF(float x, float y, float w, float h) {
    return f32(x) + f32(y) + f32(w) + f32(h);
}

quint32 argb(QColor c) {
    return c.rgba();
}

QByteArray plusRecord(quint16 type, quint16 flags, const QByteArray& data = {}) {
    QByteArray b(4, '\0');
    qToLittleEndian(type, b.data());
    qToLittleEndian(flags, b.data() + 2);
    return b + u32(quint32(12 + data.size())) + u32(quint32(data.size())) + data;
}

QByteArray plusHeader(bool dual) {
    return plusRecord(kHeader, dual ? 1 : 0, u32(0xDBC01002) + u32(1) + u32(96) + u32(96));
}

// A rectangle filled with a colour given in the record.
QByteArray fillRect(QRectF r, QColor c) {
    return plusRecord(kFillRects, 0x8000,
                      u32(argb(c)) + u32(1) + rectF(r.x(), r.y(), r.width(), r.height()));
}

QByteArray emr(quint32 type, const QByteArray& data) {
    return u32(type) + u32(quint32(8 + data.size())) + data;
}

// An EMF rectangle filled with a brush of its own (made, selected, drawn, deleted).
QByteArray emfRect(QRect r, QColor c) {
    const QByteArray colour =
        QByteArray(1, char(c.red())) + char(c.green()) + char(c.blue()) + '\0';
    return emr(39, u32(1) + u32(0) + colour + u32(0)) + emr(37, u32(1)) + emr(37, u32(0x80000008)) +
           emr(43, u32(r.left()) + u32(r.top()) + u32(r.right() + 1) + u32(r.bottom() + 1)) +
           emr(37, u32(0x80000005)) + emr(40, u32(1));
}

QByteArray comment(std::initializer_list<QByteArray> records) {
    QByteArray data = u32(0x2B464D45);
    for (const QByteArray& r : records)
        data += r;
    return emr(70, u32(quint32(data.size())) + data);
}

// The file: a header (100 x 100 pixels; by default a device of 96 dpi), the records, an end
// record. The frame is the bounds in the device's millimetres.
QByteArray emf(std::initializer_list<QByteArray> records, QSize devicePixels = {960, 960},
               QSize deviceMm = {254, 254}) {
    QByteArray body;
    for (const QByteArray& r : records)
        body += r;
    body += emr(14, u32(0) + u32(16) + u32(20));
    const quint32 frameX = quint32(kSide * 100 * deviceMm.width() / devicePixels.width());
    const quint32 frameY = quint32(kSide * 100 * deviceMm.height() / devicePixels.height());
    QByteArray header = u32(1) + u32(88) + u32(0) + u32(0) + u32(kSide - 1) + u32(kSide - 1) +
                        u32(0) + u32(0) + u32(frameX) + u32(frameY) + u32(0x464D4520) +
                        u32(0x10000) + u32(quint32(88 + body.size())) + u32(3) + u32(4) + u32(0) +
                        u32(0) + u32(0) + u32(devicePixels.width()) + u32(devicePixels.height()) +
                        u32(deviceMm.width()) + u32(deviceMm.height());
    header.truncate(88);
    return header + body;
}

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kNone(0, 0, 0, 0);

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

} // namespace

class TestEmfPlusRecords : public QObject {
    Q_OBJECT

private slots:
    void whichRecordsDraw_data();
    void whichRecordsDraw();
    void objectInPieces_data();
    void objectInPieces();
    void recordPastItsComment();
    void restoreDropsLaterStates();
    void clipModes_data();
    void clipModes();
    void textNeedsFonts_data();
    void textNeedsFonts();
};

// The colours at the left half's and the right half's centres.
void TestEmfPlusRecords::whichRecordsDraw_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    const QRect leftHalf(0, 0, 50, 100), rightHalf(50, 0, 50, 100);
    QTest::newRow("dual: EMF+ drawn, its EMF fallback not")
        << emf({comment({plusHeader(true)}), comment({fillRect(leftHalf, kRed)}),
                emfRect(leftHalf, kBlue), emfRect(rightHalf, kBlue)})
        << kRed << kNone;
    QTest::newRow("EMF+ only: EMF shapes without a GetDC not drawn")
        << emf({comment({plusHeader(false)}), emfRect(rightHalf, kBlue),
                comment({fillRect(leftHalf, kRed)}), emfRect(rightHalf, kBlue)})
        << kRed << kNone;
    QTest::newRow("after GetDC, EMF shapes drawn up to the next EMF+ record")
        << emf({comment({plusHeader(false), plusRecord(kGetDc, 0)}), emfRect(leftHalf, kBlue),
                comment({fillRect(QRect(50, 0, 50, 10), kRed)}), emfRect(rightHalf, kGreen)})
        << kBlue << kNone;
    QTest::newRow("a first EMF+ record that is no header: EMF drawn, EMF+ not")
        << emf({comment({fillRect(leftHalf, kRed)}), emfRect(leftHalf, kBlue),
                emfRect(rightHalf, kGreen)})
        << kBlue << kGreen;
    QTest::newRow("dual: the EMF fallback of a record the player does not know drawn")
        << emf({comment({plusHeader(true)}), comment({plusRecord(0x40FE, 0, u32(0))}),
                emfRect(leftHalf, kBlue), comment({fillRect(rightHalf, kRed)}),
                emfRect(rightHalf, kGreen)})
        << kBlue << kRed;
    // A device of 50 by 100 pixels a millimetre: whatever resolution the EMF+ header gives
    // (96 dpi), its pixels are the device's.
    QTest::newRow("EMF+ pixels are the device's, not those of the header's resolution")
        << emf({comment({plusHeader(false), fillRect(leftHalf, kRed)})}, QSize(1000, 2000),
               QSize(20, 20))
        << kRed << kNone;
    QTest::newRow("EMF+ only: a record the player does not know has no fallback")
        << emf({comment({plusHeader(false)}), comment({plusRecord(0x40FE, 0, u32(0))}),
                emfRect(leftHalf, kBlue), comment({fillRect(rightHalf, kRed)})})
        << kNone << kRed;
}

void TestEmfPlusRecords::whichRecordsDraw() {
    QFETCH(QByteArray, file);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    const QImage image = metafile::renderEmf(file, QSize(kSide, kSide));
    QVERIFY(!image.isNull());
    QCOMPARE(at(image, 25, 50), left);
    QCOMPARE(at(image, 75, 50), right);
}

// A brush object of 12 bytes in two records: the first with the continuation flag and the
// whole size, the last without. A whole size that the pieces overrun leaves no object.
void TestEmfPlusRecords::objectInPieces_data() {
    QTest::addColumn<quint32>("total");
    QTest::addColumn<QColor>("drawn");
    QTest::newRow("pieces that make the whole") << 12u << kBlue;
    QTest::newRow("pieces longer than the whole") << 6u << kNone;
}

void TestEmfPlusRecords::objectInPieces() {
    QFETCH(quint32, total);
    QFETCH(QColor, drawn);
    const QByteArray brush = u32(0xDBC01002) + u32(0) + u32(argb(kBlue));
    const quint16 id = 3, brushType = 1 << 8;
    const QByteArray file =
        emf({comment({plusHeader(false)}),
             comment({plusRecord(kObject, id | brushType | 0x8000, u32(total) + brush.left(8))}),
             comment({plusRecord(kObject, id | brushType, brush.mid(8))}),
             comment({plusRecord(kFillRects, 0, u32(id) + u32(1) + rectF(0, 0, 100, 100))})});
    const QImage image = metafile::renderEmf(file, QSize(kSide, kSide));
    QVERIFY(!image.isNull());
    QCOMPARE(at(image, 50, 50), drawn);
}

// A record whose size reaches past its comment ends that comment; the next one plays.
void TestEmfPlusRecords::recordPastItsComment() {
    QByteArray overlong = fillRect(QRect(0, 0, 50, 100), kBlue);
    qToLittleEndian<quint32>(quint32(overlong.size() + 64), overlong.data() + 4);
    const QByteArray file = emf({comment({plusHeader(false)}),
                                 comment({overlong, fillRect(QRect(0, 0, 50, 100), kGreen)}),
                                 comment({fillRect(QRect(50, 0, 50, 100), kRed)})});
    const QImage image = metafile::renderEmf(file, QSize(kSide, kSide));
    QVERIFY(!image.isNull());
    QCOMPARE(at(image, 25, 50), kNone);
    QCOMPARE(at(image, 75, 50), kRed);
}

// Restoring a state drops those saved after it: restoring one of them then changes nothing.
void TestEmfPlusRecords::restoreDropsLaterStates() {
    const QByteArray file =
        emf({comment({plusHeader(false), plusRecord(kSave, 0, u32(1)),
                      plusRecord(kTranslate, 0, f32(50) + f32(0)), plusRecord(kSave, 0, u32(2)),
                      plusRecord(kTranslate, 0, f32(0) + f32(50)), plusRecord(kRestore, 0, u32(1)),
                      plusRecord(kRestore, 0, u32(2)), fillRect(QRect(0, 0, 50, 50), kRed)})});
    const QImage image = metafile::renderEmf(file, QSize(kSide, kSide));
    QVERIFY(!image.isNull());
    QCOMPARE(at(image, 25, 25), kRed);
    QCOMPARE(at(image, 75, 25), kNone);
    QCOMPARE(at(image, 75, 75), kNone);
}

// The left half is the clip; then the top half combined with it by each mode. The quadrants
// filled: top left, top right, bottom left, bottom right.
void TestEmfPlusRecords::clipModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("quadrants");
    QTest::newRow("replace") << 0 << "1100";
    QTest::newRow("intersect") << 1 << "1000";
    QTest::newRow("union") << 2 << "1110";
    QTest::newRow("exclusive or") << 3 << "0110";
    QTest::newRow("exclude") << 4 << "0010";
    QTest::newRow("complement") << 5 << "0100";
}

void TestEmfPlusRecords::clipModes() {
    QFETCH(int, mode);
    QFETCH(QString, quadrants);
    const QByteArray file =
        emf({comment({plusHeader(false), plusRecord(kSetClipRect, 0, rectF(0, 0, 50, 100)),
                      plusRecord(kSetClipRect, quint16(mode << 8), rectF(0, 0, 100, 50)),
                      fillRect(QRect(0, 0, 100, 100), kBlue)})});
    const QImage image = metafile::renderEmf(file, QSize(kSide, kSide));
    QVERIFY(!image.isNull());
    const QPoint centres[] = {{25, 25}, {75, 25}, {25, 75}, {75, 75}};
    QString drawn;
    for (const QPoint& p : centres)
        drawn += at(image, p.x(), p.y()) == kBlue ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(drawn, quadrants);
}

// The helper starts its fonts only for a picture that may draw text: EMF+ strings count.
void TestEmfPlusRecords::textNeedsFonts_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("text");
    const QByteArray string = plusRecord(kDrawString, 0x8000,
                                         u32(argb(kRed)) + u32(0xFFFFFFFF) + u32(2) +
                                             rectF(0, 0, 100, 100) + QByteArray("A\0B\0", 4));
    QTest::newRow("a string") << emf({comment({plusHeader(false), string})}) << true;
    QTest::newRow("fills only") << emf({comment(
                                       {plusHeader(false), fillRect(QRect(0, 0, 10, 10), kRed)})})
                                << false;
}

void TestEmfPlusRecords::textNeedsFonts() {
    QFETCH(QByteArray, file);
    QFETCH(bool, text);
    QCOMPARE(metafile::emfMayDrawText(file), text);
}

QTEST_MAIN(TestEmfPlusRecords)
#include "test_emfplus_records.moc"
