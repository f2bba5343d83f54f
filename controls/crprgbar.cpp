#include "controls/crprgbar.h"
#include "controls/Accessibility.h"
#include "controls/GuardedPaint.h"
#include "controls/PropertySetter.h"
#include "graphics/Canvas.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

using namespace platform;

namespace {

// The widest margin that a bar of this size can show: a third of its height and of its width.
int fittedBorder(int borderSize, int width, int height) {
    return std::min({borderSize, height / 3, width / 3});
}

} // namespace

TcrProgressBar::TcrProgressBar(QWidget* parent)
    : QWidget(parent) {
    registerAccessible(staticMetaObject, [](QObject* control) {
        auto* bar = static_cast<TcrProgressBar*>(control);
        return percentAccessible(bar, [bar] { return bar->percent(); });
    });
    // Opaque: the paint covers the whole rectangle, so the parent need not paint beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 20);
}

void TcrProgressBar::setOrientation(TOrientation orientation) {
    controls::assignAndRepaint(this, m_orientation, orientation,
                               &TcrProgressBar::orientationChanged);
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
        emit percentChanged(m_percent);
    }
}

void TcrProgressBar::setColor(TColor color) {
    controls::assignAndRepaint(this, m_color, color, &TcrProgressBar::colorChanged);
}

void TcrProgressBar::setStep(int step) {
    if (m_step == step)
        return;
    const int before = m_step;
    if (step > width())
        step = width();
    if (step < 0)
        step = 0;
    m_step = step;
    update();
    if (m_step != before)
        emit stepChanged(m_step);
}

void TcrProgressBar::setBorderSize(int borderSize) {
    if (m_borderSize == borderSize)
        return;
    const int before = m_borderSize;
    if (borderSize > height() / 3)
        borderSize = height() / 3;
    if (borderSize > width() / 3)
        borderSize = width() / 3;
    if (borderSize < 0)
        borderSize = 0;
    m_borderSize = borderSize;
    update();
    if (m_borderSize != before)
        emit borderSizeChanged(m_borderSize);
}

// A size too small for the margin lowers it for good: it stays lowered when the bar grows again.
// No repaint is asked for here; the new size is painted anyway.
void TcrProgressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int fitted = fittedBorder(m_borderSize, width(), height());
    if (fitted == m_borderSize)
        return;
    m_borderSize = fitted;
    emit borderSizeChanged(m_borderSize);
}

void TcrProgressBar::paint(QPainter& painter) const {
    controls::paintThroughBitmap(*this, painter, [this](TCanvas& canvas, int w, int h) {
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

        // The margin as it fits this size. The stored one is lowered on a resize, so the two differ
        // only while a resize has not reached the bar yet.
        const int border = fittedBorder(m_borderSize, w, h);
        TRect inner = r;
        InflateRect(inner, -(border + 1), -(border + 1));

        // The blocks stay inside the inner rectangle: a bar too small for one draws none, rather
        // than drawing over its frame.
        if (inner.width() > 0 && inner.height() > 0) {
            canvas.Pen.Color = m_color;
            int n = m_step;
            if (m_orientation == orHorizontal) {
                const int fill = inner.width() * m_percent / 100;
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
                const int fill = inner.height() * m_percent / 100;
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
        }
    });
}

void TcrProgressBar::paintEvent(QPaintEvent*) {
    controls::guardedPaint(*this, [this](QPainter& painter) { paint(painter); });
}
