/*
 * Draws a caption with optional offset copies behind it and can size itself to the text. Setters
 * that change the text's extent call adjustBounds() before asking for a repaint; those that change
 * only the look go through assignAndRepaint. Painting runs from paintEvent() to paint(), which
 * fills the background and turns the alignment into flags, and on to DrawStyledText(), which adds
 * the wrapping and prefix flags and draws the copies. Screen readers get displayedText() instead,
 * so its treatment of the ampersand has to match what is drawn.
 */
#include "controls/crLabel.h"

#include "controls/Accessibility.h"
#include "controls/Fonts.h"
#include "controls/GuardedPaint.h"
#include "controls/Look.h"
#include "controls/PropertySetter.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>

using namespace platform;

namespace {
// The caption is drawn from a buffer of 255 characters and the terminating zero.
constexpr int CaptionBufferLength = 255;
} // namespace

TcrLabel::TcrLabel(QWidget* parent)
    : QWidget(parent)
    , m_font(controls::windowFont()) {
    registerAccessible(staticMetaObject, [](QObject* control) {
        auto* label = static_cast<TcrLabel*>(control);
        return textAccessible(label, [label] { return label->displayedText(); });
    });
    // Auto-size is on by default, so a new label shrinks at once to the size of a single space in
    // the window font.
    adjustBounds();
}

void TcrLabel::setCaption(const QString& caption) {
    if (m_caption == caption)
        return;
    m_caption = caption;
    // Done before the signal, so a slot on captionChanged already sees the new size.
    adjustBounds();
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    announceAccessibility(event);
    emit captionChanged(m_caption);
}

void TcrLabel::setLabelFont(const QFont& font) {
    if (m_font == font)
        return;
    m_font = font;
    adjustBounds();
    update();
    emit labelFontChanged(m_font);
}

void TcrLabel::setFontColor(TColor color) {
    if (m_fontColor == color)
        return;
    m_fontColor = color;
    adjustBounds();
    update();
    emit fontColorChanged(m_fontColor);
}

void TcrLabel::setColor(TColor color) {
    controls::assignAndRepaint(this, m_color, color, &TcrLabel::colorChanged);
}

void TcrLabel::setAlignment(TAlignment alignment) {
    controls::assignAndRepaint(this, m_alignment, alignment, &TcrLabel::alignmentChanged);
}

void TcrLabel::setAutoSize(bool autoSize) {
    if (m_autoSize == autoSize)
        return;
    m_autoSize = autoSize;
    // Switching on fits the label to its text at once; switching off leaves the size as it is,
    // because adjustBounds() then returns early.
    adjustBounds();
    update();
    emit autoSizeChanged(m_autoSize);
}

void TcrLabel::setTransparent(bool transparent) {
    controls::assignAndRepaint(this, m_transparent, transparent, &TcrLabel::transparentChanged);
}

void TcrLabel::setWordWrap(bool wordWrap) {
    if (m_wordWrap == wordWrap)
        return;
    m_wordWrap = wordWrap;
    adjustBounds();
    update();
    emit wordWrapChanged(m_wordWrap);
}

void TcrLabel::setShowAccelChar(bool show) {
    if (m_showAccelChar == show)
        return;
    m_showAccelChar = show;
    update();
    // The caption is the same, but displayedText() now gives a different string wherever it holds
    // an ampersand.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    announceAccessibility(event);
    emit showAccelCharChanged(m_showAccelChar);
}

void TcrLabel::setShadowColor(TColor color) {
    controls::assignAndRepaint(this, m_shadowColor, color, &TcrLabel::shadowColorChanged);
}

void TcrLabel::setShadowDepth(int depth) {
    controls::assignAndRepaint(this, m_shadowDepth, depth, &TcrLabel::shadowDepthChanged);
}

void TcrLabel::setTextStyle(TTextStyle style) {
    controls::assignAndRepaint(this, m_textStyle, style, &TcrLabel::textStyleChanged);
}

QString TcrLabel::displayedText() const {
    if (!m_showAccelChar)
        return m_caption;
    QString shown;
    shown.reserve(m_caption.size());
    for (qsizetype i = 0; i < m_caption.size(); ++i) {
        // An ampersand is dropped and the character after it is kept unexamined, so a doubled one
        // yields one: "Save && E&xit" becomes "Save & Exit". A lone ampersand at the end vanishes.
        if (m_caption[i] == u'&') {
            if (i + 1 >= m_caption.size())
                break;
            ++i;
        }
        shown += m_caption[i];
    }
    return shown;
}

void TcrLabel::adjustBounds() {
    if (!m_autoSize)
        return;
    QString text = m_caption;
    // Both cases show no text and would measure as nothing; a space keeps the label one line high.
    if (text.isEmpty() || (m_showAccelChar && text == QStringLiteral("&")))
        text = QStringLiteral(" ");
    unsigned flags = DT_CALCRECT | DT_EXPANDTABS;
    if (m_wordWrap)
        flags |= DT_WORDBREAK;
    if (!m_showAccelChar)
        flags |= DT_NOPREFIX;
    TCanvas measure;
    measure.Font = m_font;
    // Goes in with the current width, which is the limit for word wrapping, and comes back holding
    // the measured size.
    TRect rect{0, 0, width(), height()};
    DrawText(measure, text, rect, flags);
    int left = x();
    // Keeps the right edge in place: a label at x 100, 80 wide, whose text needs 50 moves to x 130
    // and still ends at 180. The other alignments keep the left edge.
    if (m_alignment == TAlignment::taRightJustify)
        left += width() - rect.width();
    setGeometry(left, y(), rect.width(), rect.height());
}

void TcrLabel::DrawStyledText(TCanvas& canvas, TRect rect, unsigned flags) const {
    const QString text = m_caption.left(CaptionBufferLength);
    if (m_wordWrap)
        flags |= DT_WORDBREAK;
    if (!m_showAccelChar)
        flags |= DT_NOPREFIX;
    canvas.Font = m_font;

    struct Copy {
        int offset;
        TColor color;
    };
    // Two slots are the most that a style below fills; a style with more copies needs a larger
    // array.
    Copy copies[2];
    int count = 0;
    switch (m_textStyle) {
    // The dark copy lies one pixel down and right, the light one up and left, as if lit from the
    // top left. tsRecessed swaps the two colours.
    case tsRaised:
        copies[count++] = {1, clBtnShadow};
        copies[count++] = {-1, clBtnHighlight};
        break;
    case tsRecessed:
        copies[count++] = {1, clBtnHighlight};
        copies[count++] = {-1, clBtnShadow};
        break;
    case tsShadow:
        // The default depth of 2 moves the shadow two pixels right and down; a negative depth
        // moves it left and up.
        copies[count++] = {m_shadowDepth, m_shadowColor};
        break;
    default: // any other style byte draws the main copy alone
        break;
    }
    for (int i = 0; i < count; ++i) {
        // Starts from rect each time. Moving one rectangle along would put the second copy, 1 and
        // then -1, back under the main text.
        TRect moved = rect;
        OffsetRect(moved, copies[i].offset, copies[i].offset);
        canvas.FontColor = copies[i].color;
        DrawText(canvas, text, moved, flags);
    }
    // Only the main copy turns grey; the copies behind it keep their colours in a disabled label.
    canvas.FontColor = isEnabled() ? m_fontColor : clGrayText;
    DrawText(canvas, text, rect, flags);
}

void TcrLabel::paint(QPainter& painter) const {
    TCanvas canvas(painter);
    const TRect client{0, 0, width(), height()};
    if (!m_transparent) {
        canvas.Brush.Color = m_color;
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(client);
    }
    // The copies overlap, so the text is drawn with a clear brush, not the solid one left over
    // from the fill.
    canvas.Brush.Style = bsClear;
    unsigned flags = DT_EXPANDTABS;
    switch (m_alignment) {
    case TAlignment::taLeftJustify:
        flags |= DT_LEFT;
        break;
    case TAlignment::taRightJustify:
        flags |= DT_RIGHT;
        break;
    case TAlignment::taCenter:
        flags |= DT_CENTER;
        break;
    }
    DrawStyledText(canvas, client, flags);
}

void TcrLabel::paintEvent(QPaintEvent*) {
    controls::guardedPaint(*this, [this](QPainter& painter) { paint(painter); });
}

void TcrLabel::changeEvent(QEvent* event) {
    // Enabling or disabling repaints (the main text turns grey); the base does that.
    QWidget::changeEvent(event);
}
