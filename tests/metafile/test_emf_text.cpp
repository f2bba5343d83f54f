// EMF text records built by hand: ETO_PDY's vertical advances, and text in a script that the
// selected font lacks, which the helper draws from another installed font (the package
// recommends one for Chinese, Japanese and Korean) and as the missing-glyph box only when no
// installed font has the characters.

#include "metafile/MetafileRender.h"
#include "tests/metafile/EmfBuilder.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

namespace {

using testing::Emf;

constexpr int kSide = 200;
constexpr quint32 kCreateFont = 82, kSelectObject = 37, kExtTextOutW = 84, kSetTextAlign = 22,
                  kSetBkMode = 18;
constexpr quint32 kPdy = 0x2000;

QByteArray utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A font of the face and em height (pixels), selected.
void selectFont(Emf& emf, const QString& face, int em) {
    QByteArray name = utf16(face);
    name.resize(64, '\0');
    // LOGFONT: height, width, escapement, orientation, weight, then the bytes of italic,
    // underline, strike-out, character set and four precision and pitch bytes, then the face.
    emf.record(kCreateFont, {1, -em, 0, 0, 0, 400, 0, 0}, name);
    emf.record(kSelectObject, {1});
}

// EXTTEXTOUTW at a point; advances as (dx) or, with ETO_PDY, (dx, dy) pairs.
void textOut(Emf& emf, QPoint at, const QString& text, const QList<qint32>& advances,
             quint32 options) {
    const qint32 fixed = 76;
    QByteArray tail = utf16(text);
    tail.append(QByteArray((4 - tail.size() % 4) % 4, '\0'));
    const qint32 offDx = advances.isEmpty() ? 0 : fixed + qint32(tail.size());
    for (qint32 a : advances)
        tail.append(Emf::word(quint32(a)));
    emf.record(kExtTextOutW,
               {0, 0, kSide, kSide, 1, 0, 0, at.x(), at.y(), qint32(text.size()), fixed,
                qint32(options), 0, 0, 0, 0, offDx},
               tail);
}

// The box of the pixels that are not transparent.
QRect inked(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage helperDrawing(const QByteArray& emf) {
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-metafile"), {});
    if (!helper.waitForStarted())
        return {};
    helper.write(QByteArrayLiteral("KMF1 emf 200 200 ") + QByteArray::number(emf.size()) + '\n');
    helper.write(emf);
    helper.closeWriteChannel();
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit ||
        helper.exitCode() != 0)
        return {};
    const QByteArray answer = helper.readAllStandardOutput();
    if (answer.size() != qsizetype(kSide) * kSide * 4)
        return {};
    QImage image(reinterpret_cast<const uchar*>(answer.constData()), kSide, kSide,
                 QImage::Format_ARGB32_Premultiplied);
    return image.copy();
}

QByteArray textPicture(const QString& text) {
    Emf emf(kSide, kSide);
    selectFont(emf, QStringLiteral("Liberation Sans"), 80);
    textOut(emf, QPoint(10, 50), text, {}, 0);
    return emf.bytes();
}

int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += (qAlpha(a.pixel(x, y)) > 64) != (qAlpha(b.pixel(x, y)) > 64);
    return count;
}

} // namespace

class TestEmfText : public QObject {
    Q_OBJECT

private slots:
    void verticalAdvances_data();
    void verticalAdvances();
    void otherScriptFromAnInstalledFont();
};

void TestEmfText::verticalAdvances_data() {
    QTest::addColumn<quint32>("options");
    QTest::addColumn<QList<qint32>>("advances");
    QTest::addColumn<bool>("stacked");
    // Four letters, each 40 units from the last: across, or (ETO_PDY) up the picture.
    QTest::newRow("dx only") << 0u << QList<qint32>{40, 40, 40, 40} << false;
    QTest::newRow("dx and dy") << kPdy << QList<qint32>{0, 40, 0, 40, 0, 40, 0, 40} << true;
}

void TestEmfText::verticalAdvances() {
    QFETCH(quint32, options);
    QFETCH(QList<qint32>, advances);
    QFETCH(bool, stacked);
    Emf emf(kSide, kSide);
    selectFont(emf, QStringLiteral("Liberation Sans"), 36);
    emf.record(kSetTextAlign, {24}); // TA_BASELINE: the reference point on the baseline
    emf.record(kSetBkMode, {1});     // transparent: only the glyphs are inked
    textOut(emf, QPoint(80, 180), QStringLiteral("HHHH"), advances, options);
    const QRect box = inked(metafile::renderEmf(emf.bytes(), QSize(kSide, kSide)));
    QVERIFY(!box.isEmpty());
    if (stacked) {
        // One letter's width, four letters' height: 120 units of rises above the first.
        QVERIFY2(box.height() > 3 * box.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
        QVERIFY2(box.top() < 180 - 120, qPrintable(QString::number(box.top())));
    } else {
        QVERIFY2(box.width() > 3 * box.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    }
}

void TestEmfText::otherScriptFromAnInstalledFont() {
    QVERIFY2(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
             "no font for Chinese text installed (scripts/install-deps.sh installs one)");
    // Code points that no font has (unassigned) come out as the missing-glyph box.
    const QImage boxes = helperDrawing(textPicture(QString(QChar(0x0378)) + QChar(0x0378)));
    const QImage hanzi = helperDrawing(textPicture(QStringLiteral("漢字")));
    QVERIFY2(!boxes.isNull() && !hanzi.isNull(), "the helper did not draw the text");
    QVERIFY(!inked(boxes).isEmpty());
    QVERIFY(!inked(hanzi).isEmpty());
    // Real glyphs, not the two boxes again: strokes of the characters where the boxes are not.
    QVERIFY2(differingPixels(boxes, hanzi) > 800,
             qPrintable(QString::number(differingPixels(boxes, hanzi))));
}

QTEST_MAIN(TestEmfText)
#include "test_emf_text.moc"
