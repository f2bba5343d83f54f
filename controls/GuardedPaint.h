#pragma once
// The paint event of every painted control: it draws the control's picture from its state
// inside the error guard, so a failure while painting is reported and the event loop goes on.

#include "controls/Guard.h"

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

} // namespace controls
