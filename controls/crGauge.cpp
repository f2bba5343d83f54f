/*
 * Keeps a progress value inside a range and paints it as a whole percentage. The appearance
 * setters leave storing and repainting to assignAndRepaint; the range and progress setters do it
 * by hand, because one write can change the progress and the percentage as well. They take the
 * percentage before touching a field, so that announcePercent() can tell afterwards whether it
 * really moved. Painting runs from paintEvent() to paint(), which sizes the pie from the same
 * progressPercent().
 */
#include "controls/crGauge.h"
#include "controls/Accessibility.h"
#include "controls/GuardedPaint.h"
#include "controls/PropertySetter.h"
#include "graphics/Canvas.h"

#include <QAccessible>
#include <QPainter>
#include <cmath>
#include <numbers>

using namespace platform;

TcrGauge::TcrGauge(QWidget* parent)
    : QWidget(parent) {
    registerAccessible(staticMetaObject, [](QObject* control) {
        auto* gauge = static_cast<TcrGauge*>(control);
        return percentAccessible(gauge, [gauge] { return gauge->progressPercent(); });
    });
    resize(100, 100);
}

void TcrGauge::setKind(TGaugeKind kind) {
    controls::assignAndRepaint(this, m_kind, kind, &TcrGauge::kindChanged);
}

void TcrGauge::setShowText(bool show) {
    controls::assignAndRepaint(this, m_showText, show, &TcrGauge::showTextChanged);
}

void TcrGauge::setBorderStyle(TGaugeBorderStyle style) {
    controls::assignAndRepaint(this, m_borderStyle, style, &TcrGauge::borderStyleChanged);
}

void TcrGauge::setForeColor(TColor color) {
    controls::assignAndRepaint(this, m_foreColor, color, &TcrGauge::foreColorChanged);
}

void TcrGauge::setBackColor(TColor color) {
    controls::assignAndRepaint(this, m_backColor, color, &TcrGauge::backColorChanged);
}

void TcrGauge::setColor(TColor color) {
    controls::assignAndRepaint(this, m_color, color, &TcrGauge::colorChanged);
}

// A new range keeps the progress inside it, so that the percentage stays within 0..100.
void TcrGauge::setMinValue(int value) {
    if (m_minValue == value)
        return;
    // Must be read before the fields change, since progressPercent() computes from them. With a
    // range of 0..100 and progress 50, a new minimum of 60 lifts the progress to 60 and the
    // percentage falls from 50 to 0.
    const int before = progressPercent();
    const int progressBefore = m_progress;
    m_minValue = value;
    if (m_progress < m_minValue)
        m_progress = m_minValue;
    update();
    emit minValueChanged(m_minValue);
    if (m_progress != progressBefore)
        emit progressChanged(m_progress);
    announcePercent(before);
}

void TcrGauge::setMaxValue(int value) {
    if (m_maxValue == value)
        return;
    const int before = progressPercent();
    const int progressBefore = m_progress;
    m_maxValue = value;
    // The mirror of setMinValue(): with a minimum of 0 and progress 50, a new maximum of 40 pulls
    // the progress down to 40 and the percentage rises from 50 to 100.
    if (m_progress > m_maxValue)
        m_progress = m_maxValue;
    update();
    emit maxValueChanged(m_maxValue);
    if (m_progress != progressBefore)
        emit progressChanged(m_progress);
    announcePercent(before);
}

void TcrGauge::setProgress(int value) {
    if (value < m_minValue)
        value = m_minValue;
    if (value > m_maxValue)
        value = m_maxValue;
    // Compared after clamping, so writing 150 to a gauge already at its maximum of 100 does
    // nothing.
    if (value == m_progress)
        return;
    const int before = progressPercent();
    m_progress = value;
    emit progressChanged(m_progress);
    // The picture depends on the whole percentage only. In a range of 0..1000 a step from 500 to
    // 505 emits progressChanged but stays at 50 percent, so nothing is painted.
    if (progressPercent() != before) {
        repaint(); // at once, not at the next round of the event loop
        announcePercent(before);
    }
}

int TcrGauge::progressPercent() const {
    // An empty range counts as 0 percent; the division below would otherwise be by zero.
    if (m_maxValue == m_minValue)
        return 0;
    // Multiplied as double, so the factor of 100 cannot overflow an int. The fraction is cut, not
    // rounded: 299 of 300 gives 99, and 100 is reached only at the maximum.
    return int(
        std::trunc(double(m_progress - m_minValue) * 100.0 / double(m_maxValue - m_minValue)));
}

// Call after the fields are updated, with the percentage from before the update.
void TcrGauge::announcePercent(int before) {
    if (progressPercent() == before)
        return;
    QAccessibleValueChangeEvent event(this, progressPercent());
    announceAccessibility(event);
    emit progressPercentChanged(progressPercent());
}

QPoint TcrGauge::pieStartPoint(int percent, int mx, int my) {
    // A full turn is 100 times 0.02 pi, and the added half pi puts 0 percent at twelve o'clock,
    // (mx, 0). At 25 percent the angle is pi, which gives (2 * mx, my), three o'clock.
    const double angle = std::numbers::pi * (percent * 0.02 + 0.5);
    return QPoint(int(std::lround(mx * (1.0 - std::cos(angle)))),
                  int(std::lround(my * (1.0 - std::sin(angle)))));
}

void TcrGauge::paint(QPainter& painter) const {
    controls::paintThroughBitmap(*this, painter, [this](TCanvas& canvas, int w, int h) {
        TRect box{0, 0, w, h};
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = m_color;
        // The whole bitmap takes the control's colour; a single border is not drawn.
        canvas.FillRect(box);
        if (m_kind == gkPie) {
            int boxWidth = box.width();
            int boxHeight = box.height();
            if (m_borderStyle == TGaugeBorderStyle::bsSingle) {
                // From here boxWidth and boxHeight serve as right and bottom edges. A control 100
                // wide shrinks to 1..99, whose width is 98; adding 1 gives the edge, 99.
                InflateRect(box, -1, -1);
                boxWidth = box.width() + 1;
                boxHeight = box.height() + 1;
            }
            canvas.Brush.Color = m_backColor;
            canvas.Pen.Color = m_foreColor;
            canvas.Pen.Width = 1;
            canvas.Ellipse(box.Left, box.Top, boxWidth, boxHeight);
            const int percent = progressPercent();
            // At 0 percent the start point is (mx, 0), the same as the end point and the same as
            // at 100 percent, so an empty pie has to be left out here.
            if (percent > 0) {
                canvas.Brush.Color = m_foreColor;
                const int mx = boxWidth / 2;
                const int my = boxHeight / 2;
                const QPoint start = pieStartPoint(percent, mx, my);
                canvas.Pie(box.Left, box.Top, boxWidth, boxHeight, start.x(), start.y(), mx, 0);
            }
            // The black ring over the whole control. Drawn before the copy rather than after it:
            // both are opaque, so the pixels are the same, and the surface takes one copy only.
            canvas.Pen.Color = clBlack;
            canvas.Pen.Width = 1;
            canvas.Brush.Style = bsClear;
            canvas.Ellipse(0, 0, w, h);
        }
    });
}

void TcrGauge::paintEvent(QPaintEvent*) {
    controls::guardedPaint(*this, [this](QPainter& painter) { paint(painter); });
}
