// The shadow label: its looks as compositions of plain text draws, its filling, its size from the
// plain caption, and repaints and change signals only on a real change.
#include "controls/Look.h"
#include "controls/crLabel.h"
#include "graphics/Canvas.h"
#include "tests/controls/PaintedControl.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <QtTest>

using namespace platform;

namespace {

// White stands for the window under the label. It differs from the clBtnFace that configure gives
// the label, so a filled pixel can be told from one that was left alone.
constexpr TColor Parent = clWhite;

QImage blank(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(toQColor(Parent));
    return image;
}

QImage render(TcrLabel& label) {
    return paintedcontrol::renderOver(label, blank(label.size()));
}

// The comparison yields 0 or 1 and is added up directly. Blended pixels at the edges of letters
// match no pure colour and are not counted.
int count(const QImage& image, TColor color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == toQColor(color).rgb();
    return n;
}

// The same font goes to the label and to the expected picture or size, so a difference between
// them comes from the label's own work and not from the letters.
QFont headingFont() {
    return makeFont(QStringLiteral("Courier New"), 19, true);
}

// A label as the windows use it, with room around the text for the copies to show.
void configure(TcrLabel& label, const QString& caption) {
    label.setLabelFont(headingFont());
    label.setFontColor(clNavy);
    label.setColor(clBtnFace);
    // Automatic sizing is on by default and has to be off before the resize and the caption.
    // Otherwise the caption would shrink the label to the text and leave no room for the shifted
    // copies.
    label.setAutoSize(false);
    label.resize(200, 40);
    label.setCaption(caption);
}

// One number serves both directions: 2 moves the text two pixels right and two down, -3 moves it
// three left and three up.
struct Copy {
    int offset;
    TColor color;
};

// What the label must show: its colour, then plain draws of the text, last one on top.
QImage composed(const QSize& size, const QString& text, const QList<Copy>& copies) {
    // Builds the reference picture without using TcrLabel, so that the label's layering is checked
    // against plain draws in a known order.
    QImage image = blank(size);
    QPainter painter(&image);
    TCanvas canvas(painter);
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(TRect{0, 0, size.width(), size.height()});
    // The brush is cleared after the background has been filled. With a solid brush each draw
    // could paint a box behind its letters and hide the copies beneath.
    canvas.Brush.Style = bsClear;
    canvas.Font = headingFont();
    for (const Copy& copy : copies) {
        // The rectangle starts afresh for each copy, so offsets do not add up: 1 followed by -1
        // means one pixel to either side of the main text, not one pixel and then none.
        TRect rect{0, 0, size.width(), size.height()};
        OffsetRect(rect, copy.offset, copy.offset);
        canvas.FontColor = copy.color;
        DrawText(canvas, text, rect, DT_LEFT | DT_EXPANDTABS);
    }
    return image;
}

// The room that the text as shown takes, its ink included, when laid out on its own.
QSize measured(const QFont& font, const QString& shown) {
    // The box is 1048576 pixels a side, so it sets no limit on the text. The flags do not ask for
    // mnemonics, so an ampersand in the string is measured as an ordinary character, as the rows
    // that show one need.
    const int far = 1 << 20;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, far, far), Qt::AlignLeft | Qt::AlignTop, shown)
        .size();
}

} // namespace

// Qt Test keeps column values as meta types, so the list has to be declared before it is used in
// addColumn and QFETCH. The macro must stand at global scope, hence its place after the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<Copy>)

class TestLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyLook(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void defaults_data();
    void defaults();
    void looksAreLayeredPlainDraws_data();
    void looksAreLayeredPlainDraws();
    void fillingAndEmptyCaption_data();
    void fillingAndEmptyCaption();
    void autoSizeMeasuresPlainCaption_data();
    void autoSizeMeasuresPlainCaption();
    void rightJustifiedGrowsToTheLeft_data();
    void rightJustifiedGrowsToTheLeft();
    void ownPropertiesKeepTheSize();
    void captionIsDrawnFromItsFirst255Characters();
    void repaintsAndNotifiesOnlyOnRealChange_data();
    void repaintsAndNotifiesOnlyOnRealChange();
};

// A label as placed, read through its properties.
void TestLabel::defaults_data() {
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    // The row name is separate from the property name because shadowColor appears in two rows.
    const auto row = [](const char* name, const char* property, const QVariant& value) {
        QTest::newRow(name) << QByteArray(property) << value;
    };
    row("transparent", "transparent", false);
    row("autoSize", "autoSize", true);
    row("showAccelChar", "showAccelChar", true);
    row("wordWrap", "wordWrap", false);
    row("textStyle", "textStyle", QVariant::fromValue(tsRecessed));
    row("shadowDepth", "shadowDepth", 2);
    row("shadowColor", "shadowColor", clBtnShadow);
    // Reads the same property as the row above, so the two together fix the number behind
    // clBtnShadow. Changing the constant fails here even if the label still uses it.
    row("shadowColor, the system colour's number", "shadowColor", -2147483632);
    row("alignment", "alignment", QVariant::fromValue(TAlignment::taLeftJustify));
    // If this were on, Qt would fill the widget's background before the label paints, and a
    // transparent label would no longer show what lies under it.
    row("autoFillBackground", "autoFillBackground", false);
}

void TestLabel::defaults() {
    const TcrLabel label;
    paintedcontrol::compareRowProperty(label);
}

void TestLabel::looksAreLayeredPlainDraws_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<Copy>>("copies"); // bottom to top, the main copy last

    // Navy is the font colour that configure sets, so an enabled label has to end with this copy.
    const Copy main{0, clNavy};
    QTest::newRow("shadow") << int(tsShadow) << 2 << true << QList<Copy>{{2, clGray}, main};
    // At depth 0 the shadow is hidden under the solid strokes but still blends into their soft
    // edges, so leaving it out would change the picture.
    QTest::newRow("shadow of depth 0 lies under the text")
        << int(tsShadow) << 0 << true << QList<Copy>{{0, clGray}, main};
    QTest::newRow("negative depth goes up and left")
        << int(tsShadow) << -3 << true << QList<Copy>{{-3, clGray}, main};
    // The offsets stay 1 and -1 although the depth is 5. The order matters too: where the two
    // copies overlap, the one shifted up and left lies on top.
    QTest::newRow("raised ignores depth and colour")
        << int(tsRaised) << 5 << true << QList<Copy>{{1, clBtnShadow}, {-1, clBtnHighlight}, main};
    QTest::newRow("recessed") << int(tsRecessed) << 5 << true
                              << QList<Copy>{{1, clBtnHighlight}, {-1, clBtnShadow}, main};
    // 7 is none of the styles the other rows use. Such a value must add no shifted copies, but the
    // text itself is still drawn.
    QTest::newRow("unknown style: main copy alone") << 7 << 2 << true << QList<Copy>{main};
    // Disabling changes the colour of the top copy alone; the copies beneath keep their colours
    // and offsets.
    QTest::newRow("disabled: grey on top of the usual copies")
        << int(tsShadow) << 2 << false << QList<Copy>{{2, clGray}, {0, clGrayText}};
    QTest::newRow("disabled recessed")
        << int(tsRecessed) << 2 << false
        << QList<Copy>{{1, clBtnHighlight}, {-1, clBtnShadow}, {0, clGrayText}};
}

void TestLabel::looksAreLayeredPlainDraws() {
    QFETCH(int, style);
    QFETCH(int, depth);
    QFETCH(bool, enabled);
    QFETCH(QList<Copy>, copies);
    const QString caption = QStringLiteral("Выбери тему:");
    TcrLabel label;
    configure(label, caption);
    label.setTextStyle(TTextStyle(style));
    label.setShadowDepth(depth);
    // Set for every row, so the raised and recessed rows show that these styles do not pick up the
    // shadow colour.
    label.setShadowColor(clGray);
    label.setEnabled(enabled);
    const QImage image = render(label);
    // Comparing whole pictures covers the filling, the text position, and the colour and order of
    // the copies in one step. The count that follows makes sure the text was really drawn, as two
    // pictures without text would also be equal.
    QCOMPARE(image, composed(label.size(), caption, copies));
    // The top copy shows in its pure colour (the bold strokes are wider than their soft edges).
    QVERIFY(count(image, copies.last().color) > 20);
}

void TestLabel::fillingAndEmptyCaption_data() {
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("colourPixels"); // share of the area, in per cent, in the label's Color
    QTest::newRow("opaque, empty") << false << QString() << 100;
    QTest::newRow("transparent, empty") << true << QString() << 0;
    QTest::newRow("transparent with text") << true << QStringLiteral("Ваша") << 0;
}

void TestLabel::fillingAndEmptyCaption() {
    QFETCH(bool, transparent);
    QFETCH(QString, caption);
    QFETCH(int, colourPixels);
    TcrLabel label;
    configure(label, caption);
    label.setTransparent(transparent);
    label.setTextStyle(tsShadow);
    const QImage image = render(label);
    const int area = image.width() * image.height();
    // The integer division rounds down. Of the 8000 pixels, a single unfilled one already gives
    // 99, while up to 79 filled ones still give 0.
    QCOMPARE(count(image, clBtnFace) * 100 / area, colourPixels);
    // An empty caption must leave no third colour: label colour and window colour together have to
    // account for the whole area. With text, blended edges make that sum useless, so the presence
    // of the font colour is checked instead.
    if (caption.isEmpty())
        QCOMPARE(count(image, clBtnFace) + count(image, Parent), area);
    else
        QVERIFY(count(image, clNavy) > 0);
}

void TestLabel::autoSizeMeasuresPlainCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("showAccelChar");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Выбери тему:" << true << "Выбери тему:";
    // An empty caption takes the size of one space, so the label keeps the height of a line and
    // does not collapse to nothing.
    QTest::newRow("empty as a space") << "" << true << " ";
    // Taking out the prefix leaves an empty text, which is then measured like the empty caption.
    QTest::newRow("lone prefix as a space") << "&" << true << " ";
    QTest::newRow("lone ampersand shown") << "&" << false << "&";
    QTest::newRow("prefix taken out") << "&Да" << true << "Да";
    QTest::newRow("prefix kept") << "&Да" << false << "&Да";
    // A doubled ampersand stands for one shown ampersand, so the width is that of three
    // characters, not four.
    QTest::newRow("double ampersand") << "A&&B" << true << "A&B";
}

void TestLabel::autoSizeMeasuresPlainCaption() {
    QFETCH(QString, caption);
    QFETCH(bool, showAccelChar);
    QFETCH(QString, shown);
    TcrLabel label;
    label.move(30, 40);
    label.setShowAccelChar(showAccelChar);
    label.setLabelFont(headingFont());
    // The label first gets the size of another text, so the size compared below must come from the
    // second write, even in the row with the empty caption.
    label.setCaption(QStringLiteral("a different caption first"));
    label.setCaption(caption);
    QCOMPARE(label.size(), measured(headingFont(), shown));
    QCOMPARE(label.pos(), QPoint(30, 40));

    // A new font re-measures.
    const QFont big = makeFont(QStringLiteral("Courier New"), 48, true);
    label.setLabelFont(big);
    // The caption is not written again; the change of font alone has to bring the label to its new
    // size.
    QCOMPARE(label.size(), measured(big, shown));
}

void TestLabel::rightJustifiedGrowsToTheLeft_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("rightEdgeStays");
    QTest::newRow("left justified") << int(TAlignment::taLeftJustify) << false;
    // A centred label does not grow to both sides: its left edge stays, as with left
    // justification.
    QTest::newRow("centred") << int(TAlignment::taCenter) << false;
    QTest::newRow("right justified") << int(TAlignment::taRightJustify) << true;
}

void TestLabel::rightJustifiedGrowsToTheLeft() {
    QFETCH(int, alignment);
    QFETCH(bool, rightEdgeStays);
    TcrLabel label;
    label.setLabelFont(headingFont());
    label.setAlignment(TAlignment(alignment));
    label.setCaption(QStringLiteral("70"));
    // The label is moved after its first caption, so the position recorded next is not affected by
    // the first sizing. If the longer text then needs 30 more pixels, a right-justified label goes
    // from x 300 to 270 and the others stay at 300.
    label.move(300, 10);
    const QRect before = label.geometry();
    label.setCaption(QStringLiteral("100 %"));
    QVERIFY(label.width() > before.width());
    QCOMPARE(label.y(), before.y());
    if (rightEdgeStays)
        QCOMPARE(label.geometry().right(), before.right());
    else
        QCOMPARE(label.x(), before.x());
}

void TestLabel::ownPropertiesKeepTheSize() {
    TcrLabel label;
    label.setLabelFont(headingFont());
    label.setCaption(QStringLiteral("Ваша"));
    // The text is sized without its shadow, so even a depth of 9 makes no extra room around it.
    const QRect before = label.geometry();
    label.setShadowColor(clLime);
    label.setShadowDepth(9);
    label.setTextStyle(tsShadow);
    QCOMPARE(label.geometry(), before);
}

// The caption goes through a buffer of 255 characters: the label is sized for the whole caption,
// but nothing is drawn beyond the 255th character.
void TestLabel::captionIsDrawnFromItsFirst255Characters() {
    TcrLabel label;
    label.setLabelFont(headingFont());
    label.setTextStyle(tsShadow);
    // With depth 0 the shadow lies exactly under the text, so no shifted copy can put ink beyond
    // the 255th character. The transparent background serves the same end: a pixel that is not the
    // window's colour must be ink.
    label.setShadowDepth(0);
    label.setTransparent(true);
    label.setCaption(QString(300, QChar('W')));
    // The fractional width is needed because it is multiplied by 255: an error of 0.4 pixels per
    // character would move the limit by 102 pixels.
    const double advance = QFontMetricsF(headingFont()).horizontalAdvance(QChar('W'));
    // The label is wide enough for all 300 letters, so missing ink at the end comes from the cut
    // caption and not from the label's edge.
    QVERIFY(label.width() >= int(300 * advance));
    const QImage image = render(label);
    // Rounding up and adding one pixel leaves room for the soft edge of the last letter drawn.
    const int end = qCeil(255 * advance) + 1;
    int before = 0;
    int after = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != toQColor(Parent).rgb())
                ++(x < end ? before : after);
    // Without this check a label that draws nothing at all would pass.
    QVERIFY(before > 0);
    QCOMPARE(after, 0);
}

void TestLabel::repaintsAndNotifiesOnlyOnRealChange_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("other"); // a value that differs from the one the label has
    QTest::addColumn<bool>("same");

    const struct {
        const char* row;
        const char* property;
        QVariant other;
    } properties[] = {
        {"Caption", "caption", QStringLiteral("Ваша")},
        {"Font", "labelFont", makeFont(QStringLiteral("Courier New"), 19)},
        {"FontColor", "fontColor", clGreen},
        {"Color", "color", clWhite},
        {"Alignment", "alignment", QVariant::fromValue(TAlignment::taCenter)},
        {"AutoSize", "autoSize", false},
        {"Transparent", "transparent", true},
        {"WordWrap", "wordWrap", true},
        {"ShowAccelChar", "showAccelChar", false},
        {"Enabled", "enabled", false},
        {"ShadowColor", "shadowColor", clLime},
        {"ShadowDepth", "shadowDepth", -1},
        {"TextStyle", "textStyle", QVariant::fromValue(tsShadow)},
    };
    // Two rows per property: one writes back the value the label already has, the other writes a
    // different one. Both carry the other value, so the test can confirm that the two differ.
    for (const auto& p : properties) {
        QTest::addRow("%s same", p.row) << p.property << p.other << true;
        QTest::addRow("%s changed", p.row) << p.property << p.other << false;
    }
}

void TestLabel::repaintsAndNotifiesOnlyOnRealChange() {
    QFETCH(QString, property);
    QFETCH(QVariant, other);
    QFETCH(bool, same);
    QWidget window;
    window.resize(400, 200);
    auto* label = new TcrLabel(&window);
    label->move(20, 20);
    label->setLabelFont(headingFont());
    label->setCaption(QStringLiteral("Выбери тему:"));

    // The value it has, or another one.
    const QByteArray name = property.toLatin1();
    // The name is kept in a variable of its own because its raw pointer is used again for the
    // write below. A misspelt property gives an invalid value here and fails on the next line.
    const QVariant current = label->property(name.constData());
    QVERIFY(current.isValid());
    // If a default ever became equal to the row's other value, the changed row would no longer
    // write a change. This check reports that directly.
    QVERIFY(current != other);
    const paintedcontrol::WriteEffect effect =
        paintedcontrol::writeWhileShown(window, *label, name.constData(), same ? current : other);
    QVERIFY(effect.exposed);
    QVERIFY(effect.paintsOnShow > 0);
    QVERIFY(effect.accepted);
    QCOMPARE(effect.after, same ? current : other);
    // A new caption or font also resizes the label, since automatic sizing is on, and even then a
    // single repaint is expected.
    QCOMPARE(effect.paints, same ? 0 : 1);
    QCOMPARE(effect.notifies, property != "enabled"); // the widget's own has no change signal
    if (effect.notifies)
        QCOMPARE(effect.notified, effect.notificationsDue());
}

QTEST_MAIN(TestLabel)
#include "test_crlabel.moc"
