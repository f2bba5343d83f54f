#pragma once
// The paint event of every painted control: it draws the control's picture from its state
// inside the error guard, so a failure while painting is reported and the event loop goes on.

#include "controls/Guard.h"
#include "graphics/Canvas.h"

#include <QPainter>
#include <QWidget>

namespace controls {

// Opens a painter on `widget` and hands it to `paint`, a const function of the widget's state.
template <class Paint> void guardedPaint(QWidget& widget, const Paint& paint) {
    platform::guarded([&] {
        QPainter painter(&widget);
        paint(painter);
    });
}

// Draws the control's picture off screen, draw(canvas, width, height), and copies it onto the
// painter in one piece, so the screen never shows it half drawn. A control without an area
// draws nothing.
template <class Draw>
void paintThroughBitmap(const QWidget& widget, QPainter& painter, const Draw& draw) {
    const int w = widget.width();
    const int h = widget.height();
    if (w <= 0 || h <= 0)
        return;
    platform::TBitmap bitmap(w, h);
    draw(bitmap.canvas(), w, h);
    platform::TCanvas surface(painter);
    surface.Draw(0, 0, bitmap);
}

} // namespace controls
