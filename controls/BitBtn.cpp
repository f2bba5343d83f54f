#include "controls/BitBtn.h"

#include "controls/HeldClick.h"
#include "graphics/Colors.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform {

namespace {

constexpr int kGlyphSize = 18;

QImage blankGlyph() {
    QImage image(kGlyphSize, kGlyphSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A thick stroke with a dark outline, drawn twice so the glyph keeps its shape on any face.
void strokeTwice(QPainter& painter, const QPainterPath& path, QColor fill, QColor outline,
                 qreal width) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outline, width + 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(fill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

void drawCheckMark(QPainter& painter) {
    QPainterPath path;
    path.moveTo(3.5, 9.5);
    path.lineTo(7.5, 13.5);
    path.lineTo(14.5, 4.5);
    strokeTwice(painter, path, toQColor(clGreen).lighter(125), QColor(0, 64, 0), 2.5);
}

void drawCross(QPainter& painter) {
    QPainterPath path;
    path.moveTo(4.5, 4.5);
    path.lineTo(13.5, 13.5);
    path.moveTo(13.5, 4.5);
    path.lineTo(4.5, 13.5);
    strokeTwice(painter, path, toQColor(clRed), toQColor(clMaroon), 2.5);
}

// One curved arrow: a third of a circle around the glyph's centre, from startAngle
// (degrees, counter-clockwise from three o'clock), with its head at the far end.
void drawCurvedArrow(QPainter& painter, qreal startAngle) {
    const QRectF circle(4, 4, 10, 10);
    const qreal sweep = 115;
    QPainterPath arc;
    arc.arcMoveTo(circle, startAngle);
    arc.arcTo(circle, startAngle, sweep);
    const QColor fill = toQColor(clGreen).lighter(125);
    const QColor outline(0, 64, 0);
    strokeTwice(painter, arc, fill, outline, 1.5);

    // The head: a small triangle at the end of the arc, pointing along the direction of travel.
    const QPointF tip = arc.currentPosition();
    const qreal angle = arc.angleAtPercent(1.0);
    QPainterPath head;
    head.moveTo(3, 0);
    head.lineTo(-2, -4);
    head.lineTo(-2, 4);
    head.closeSubpath();
    QTransform place;
    place.translate(tip.x(), tip.y());
    place.rotate(-angle);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawPath(place.map(head));
}

void drawArrows(QPainter& painter) {
    drawCurvedArrow(painter, 200);
    drawCurvedArrow(painter, 20);
}

void drawQuestionMark(QPainter& painter) {
    QPainterPath hook;
    hook.moveTo(5.5, 6.5);
    hook.cubicTo(5.5, 2.5, 12.5, 2.5, 12.5, 6.5);
    hook.cubicTo(12.5, 9.0, 9.0, 9.0, 9.0, 12.0);
    const QColor fill(0, 128, 128);
    const QColor outline(0, 48, 48);
    strokeTwice(painter, hook, fill, outline, 2.5);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(7.5, 13.5, 3, 3));
}

QImage enabledGlyph(TBitBtnKind kind) {
    QImage image = blankGlyph();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case TBitBtnKind::bkOK:
    case TBitBtnKind::bkYes:
        drawCheckMark(painter);
        break;
    case TBitBtnKind::bkAbort:
        drawCross(painter);
        break;
    case TBitBtnKind::bkRetry:
        drawArrows(painter);
        break;
    case TBitBtnKind::bkHelp:
        drawQuestionMark(painter);
        break;
    case TBitBtnKind::bkCustom:
        break;
    }
    return image;
}

// The classic disabled look: the glyph's shape embossed, a light copy one pixel down and right
// under a grey one.
QImage disabledGlyph(const QImage& enabled) {
    QImage image = blankGlyph();
    const QRgb light = toQColor(clBtnHighlight).rgb();
    const QRgb dark = toQColor(clBtnShadow).rgb();
    auto covered = [&enabled](int x, int y) {
        return x >= 0 && y >= 0 && x < kGlyphSize && y < kGlyphSize &&
               qAlpha(enabled.pixel(x, y)) >= 128;
    };
    for (int y = 0; y < kGlyphSize; ++y) {
        for (int x = 0; x < kGlyphSize; ++x) {
            if (covered(x, y))
                image.setPixel(x, y, dark);
            else if (covered(x - 1, y - 1))
                image.setPixel(x, y, light);
        }
    }
    return image;
}

// What a screen reader says for a button that shows only its glyph.
QString glyphName(TBitBtnKind kind) {
    switch (kind) {
    case TBitBtnKind::bkOK:
        return QStringLiteral("ОК");
    case TBitBtnKind::bkYes:
        return QStringLiteral("Верно");
    case TBitBtnKind::bkAbort:
        return QStringLiteral("Неверно");
    case TBitBtnKind::bkRetry:
        return QStringLiteral("Повтор");
    case TBitBtnKind::bkHelp:
        return QStringLiteral("Справка");
    case TBitBtnKind::bkCustom:
        break;
    }
    return {};
}

} // namespace

TBitBtn::TBitBtn(QWidget* parent)
    : QPushButton(parent) {
    setIconSize(QSize(kGlyphSize, kGlyphSize));
    controls::dropClicksPressedInHold(this);
}

void TBitBtn::setKind(TBitBtnKind kind) {
    m_kind = kind;
    QIcon icon;
    if (kind != TBitBtnKind::bkCustom) {
        icon.addPixmap(glyph(kind, true), QIcon::Normal);
        icon.addPixmap(glyph(kind, false), QIcon::Disabled);
    }
    setIcon(icon);
    setCaption(standardCaption(kind));
}

void TBitBtn::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style keeps a margin around a button that takes Enter when focused, for the frame of
    // a default button; the button fills its rectangle as every other one does until it is the
    // default one (then the frame fills the margin).
    if (!(option.features & QStyleOptionButton::DefaultButton))
        option.features &= ~QStyleOptionButton::AutoDefaultButton;
    painter.drawControl(QStyle::CE_PushButton, option);
}

QString TBitBtn::caption() const {
    return text();
}

void TBitBtn::setCaption(const QString& caption) {
    setText(caption);
    // A caption names the button itself; without one the glyph has to.
    setAccessibleName(caption.isEmpty() ? glyphName(m_kind) : QString());
}

QPixmap TBitBtn::glyph(TBitBtnKind kind, bool enabled) {
    if (kind == TBitBtnKind::bkCustom)
        return {};
    const QImage image = enabledGlyph(kind);
    return QPixmap::fromImage(enabled ? image : disabledGlyph(image));
}

QString TBitBtn::standardCaption(TBitBtnKind kind) {
    switch (kind) {
    case TBitBtnKind::bkOK:
        return QStringLiteral("ОК");
    case TBitBtnKind::bkYes:
        return QStringLiteral("Да");
    case TBitBtnKind::bkAbort:
        return QStringLiteral("Прервать");
    case TBitBtnKind::bkRetry:
        return QStringLiteral("Повторить");
    case TBitBtnKind::bkHelp:
        return QStringLiteral("Справка");
    case TBitBtnKind::bkCustom:
        break;
    }
    return {};
}

} // namespace platform
