#include "controls/crprgbar.h"
#include "controls/Accessibility.h"
#include "platform/Canvas.h"
#include "platform/Guard.h"

#include <QAccessible>
#include <QPainter>

using namespace platform;

TcrProgressBar::TcrProgressBar(QWidget* parent)
    : QWidget(parent) {
    installControlAccessibility();
    // Opaque: the paint covers the whole rectangle, so the parent need not paint beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 20);
    m_orientation = orHorizontal;
    m_percent = 0;
    m_color = clBlack;
    m_step = 1;
    m_borderSize = 1;
}

void TcrProgressBar::setOrientation(TOrientation orientation) {
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    update();
}

// The equality test is made on the written value, before clamping: writing 150 while the bar
// is at 100 still repaints.
void TcrProgressBar::setPercent(int percent) {
    if (m_percent == percent)
        return;
    const int before = m_percent;
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    m_percent = percent;
    update();
    if (m_percent != before) {
        QAccessibleValueChangeEvent event(this, m_percent);
        announceAccessibility(event);
    }
}

void TcrProgressBar::setColor(TColor color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void TcrProgressBar::setStep(int step) {
    if (m_step == step)
        return;
    if (step > width())
        step = width();
    if (step < 0)
        step = 0;
    m_step = step;
    update();
}

void TcrProgressBar::setBorderSize(int borderSize) {
    if (m_borderSize == borderSize)
        return;
    if (borderSize > height() / 3)
        borderSize = height() / 3;
    if (borderSize > width() / 3)
        borderSize = width() / 3;
    if (borderSize < 0)
        borderSize = 0;
    m_borderSize = borderSize;
    update();
}

void TcrProgressBar::paintBar(QPainter& painter) {
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap bitmap(w, h);
    TCanvas& canvas = bitmap.canvas();
    const TRect r{0, 0, w, h};

    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(r);

    // A sunken frame: light along the bottom and right, dark along the top and left.
    canvas.Pen.Color = clBtnHighlight;
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    canvas.LineTo(r.Right - 1, r.Top);
    canvas.Pen.Color = clBtnShadow;
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Left, r.Bottom - 1);

    // The margin must fit the current size; the lowered value is kept, without a repaint.
    if (h / 3 < m_borderSize)
        m_borderSize = h / 3;
    if (w / 3 < m_borderSize)
        m_borderSize = w / 3;

    TRect inner = r;
    InflateRect(inner, -(m_borderSize + 1), -(m_borderSize + 1));

    canvas.Pen.Color = m_color;
    int n = m_step;
    if (m_orientation == orHorizontal) {
        const int fill = (inner.Right - inner.Left) * m_percent / 100;
        int x = inner.Left;
        while (x < inner.Left + fill) {
            canvas.MoveTo(x, inner.Top);
            canvas.LineTo(x, inner.Bottom);
            ++x;
            --n;
            if (n == 0) { // one column left empty between blocks
                ++x;
                n = m_step;
            }
        }
    } else {
        const int fill = (inner.Bottom - inner.Top) * m_percent / 100;
        int y = inner.Bottom - 1;
        while (y > inner.Bottom - 1 - fill) {
            canvas.MoveTo(inner.Left, y);
            canvas.LineTo(inner.Right, y);
            --y;
            --n;
            if (n == 0) {
                --y;
                n = m_step;
            }
        }
    }

    TCanvas surface(painter);
    surface.Draw(0, 0, bitmap);
}

void TcrProgressBar::paintEvent(QPaintEvent*) {
    ++m_paintCount;
    platform::guarded([this] {
        QPainter painter(this);
        paintBar(painter);
    });
}
