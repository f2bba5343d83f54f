/*
 * Checks how a button's kind decides its caption, its glyph and the name that a screen reader
 * gets. The glyphs are turned into images and judged pixel by pixel: an enabled one must show its
 * expected hue, a disabled one must be grey throughout, and the button's icon must hold both. The
 * other tests follow the order of calls: a caption set after the kind leaves the glyph alone,
 * while a kind set after the caption replaces both.
 */
#include "controls/BitBtn.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QtTest>

using platform::TBitBtn;
using platform::TBitBtnKind;

// Lets the kind be a column of the test tables, which addColumn and QFETCH handle by meta type.
// The macro has to stand at global scope, ahead of those uses.
Q_DECLARE_METATYPE(TBitBtnKind)

namespace {

// The tables carry it as an int and kinds() casts it back, so it needs no meta type of its own.
enum class Hue { Green, Red, Teal };

// One matching pixel is enough. Pixels with an alpha below 200 are passed over, so a faint edge
// cannot decide the hue.
bool hasHue(const QImage& image, Hue hue) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 200)
                continue;
            // The ranges exclude each other: a pixel of (0, 128, 128) is teal, and it fails as
            // green because its blue is not below 80.
            const bool match = hue == Hue::Green ? c.green() > 100 && c.red() < 80 && c.blue() < 80
                               : hue == Hue::Red ? c.red() > 180 && c.green() < 60 && c.blue() < 60
                                                 : c.green() > 90 && c.blue() > 90 && c.red() < 60;
            if (match)
                return true;
        }
    }
    return false;
}

// Every visible pixel of a disabled glyph is grey or white: the embossed look has no colour.
bool onlyGreys(const QImage& image, int* visible) {
    *visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            // Counted before the grey check, so the number is complete only when the result is
            // true. A fully transparent image also gives true, with a count of 0, and the caller
            // has to look at the count as well.
            ++*visible;
            if (c.red() != c.green() || c.green() != c.blue())
                return false;
        }
    }
    return true;
}

// Without an interface the name is empty, so a comparison with a real name fails instead of
// following a null pointer.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

class TestBitBtn : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void captionKeepsGlyph();
    void emptyCaptionNamesGlyph_data();
    void emptyCaptionNamesGlyph();
    void customHasNoGlyph();
};

void TestBitBtn::kinds_data() {
    QTest::addColumn<TBitBtnKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("hue");
    QTest::newRow("ok") << TBitBtnKind::bkOK << "ОК" << int(Hue::Green);
    QTest::newRow("yes") << TBitBtnKind::bkYes << "Да" << int(Hue::Green);
    QTest::newRow("abort") << TBitBtnKind::bkAbort << "Прервать" << int(Hue::Red);
    QTest::newRow("retry") << TBitBtnKind::bkRetry << "Повторить" << int(Hue::Green);
    QTest::newRow("help") << TBitBtnKind::bkHelp << "Справка" << int(Hue::Teal);
}

void TestBitBtn::kinds() {
    QFETCH(TBitBtnKind, kind);
    QFETCH(QString, caption);
    QFETCH(int, hue);

    TBitBtn button;
    // A caption that no kind brings, so the checks below show that setKind() replaced it.
    button.setCaption(QStringLiteral("before"));
    button.setKind(kind);
    QCOMPARE(button.kind(), kind);
    QCOMPARE(button.caption(), caption);
    QCOMPARE(button.text(), caption);
    QCOMPARE(button.iconSize(), QSize(18, 18));

    const QImage enabled = TBitBtn::glyph(kind, true).toImage();
    const QImage disabled = TBitBtn::glyph(kind, false).toImage();
    QCOMPARE(enabled.size(), QSize(18, 18));
    QCOMPARE(disabled.size(), QSize(18, 18));
    QVERIFY(hasHue(enabled, Hue(hue)));
    QVERIFY(enabled != disabled);
    int visible = 0;
    QVERIFY(onlyGreys(disabled, &visible));
    // Keeps the grey check from passing on an empty or nearly empty picture.
    QVERIFY(visible > 20);

    // The button carries both variants and shows the disabled one when it is disabled.
    QCOMPARE(button.icon()
                 .pixmap(QSize(18, 18), QIcon::Normal)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32),
             enabled.convertToFormat(QImage::Format_ARGB32));
    // Both sides are brought to one format first, because QImage compares images of different
    // formats as unequal even when their pixels match.
    QCOMPARE(button.icon()
                 .pixmap(QSize(18, 18), QIcon::Disabled)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32),
             disabled.convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(accessibleName(&button), caption);
}

void TestBitBtn::captionKeepsGlyph() {
    TBitBtn button;
    button.setKind(TBitBtnKind::bkOK);
    const QImage before = button.icon().pixmap(QSize(18, 18)).toImage();
    button.setCaption(QStringLiteral("Продолжить"));
    QCOMPARE(button.caption(), QStringLiteral("Продолжить"));
    QCOMPARE(button.kind(), TBitBtnKind::bkOK);
    QCOMPARE(button.icon().pixmap(QSize(18, 18)).toImage(), before);
    QCOMPARE(accessibleName(&button), QStringLiteral("Продолжить"));

    // A new kind brings its own caption again.
    button.setKind(TBitBtnKind::bkAbort);
    QCOMPARE(button.caption(), QStringLiteral("Прервать"));
    QVERIFY(button.icon().pixmap(QSize(18, 18)).toImage() != before);
}

// In most rows the name differs from the kind's caption, as with "Верно" against "Да", so a name
// taken from the old caption would fail. The OK row has the same text for both and cannot tell
// them apart.
void TestBitBtn::emptyCaptionNamesGlyph_data() {
    QTest::addColumn<TBitBtnKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("right answer") << TBitBtnKind::bkYes << "Верно";
    QTest::newRow("wrong answer") << TBitBtnKind::bkAbort << "Неверно";
    QTest::newRow("ok") << TBitBtnKind::bkOK << "ОК";
    QTest::newRow("retry") << TBitBtnKind::bkRetry << "Повтор";
}

void TestBitBtn::emptyCaptionNamesGlyph() {
    QFETCH(TBitBtnKind, kind);
    QFETCH(QString, name);
    TBitBtn button;
    button.setKind(kind);
    // This has to follow setKind(), which would bring the kind's caption back.
    button.setCaption(QString());
    QVERIFY(button.text().isEmpty());
    QCOMPARE(accessibleName(&button), name);
    // Giving it a caption again makes the caption its name.
    button.setCaption(QStringLiteral("1"));
    QCOMPARE(accessibleName(&button), QStringLiteral("1"));
}

void TestBitBtn::customHasNoGlyph() {
    QVERIFY(TBitBtn::glyph(TBitBtnKind::bkCustom, true).isNull());
    TBitBtn button;
    // The help kind comes first so that there is a glyph and a caption to lose; on a new button
    // the checks could pass without setKind() clearing anything.
    button.setKind(TBitBtnKind::bkHelp);
    button.setKind(TBitBtnKind::bkCustom);
    QVERIFY(button.icon().isNull());
    QVERIFY(button.caption().isEmpty());
}

QTEST_MAIN(TestBitBtn)
#include "test_bitbtn.moc"
