/*
 * Paints two one-pixel rows across the widget's top and leaves the rest to the background.
 */
#include "controls/TopLineBevel.h"

#include "graphics/Colors.h"

#include <QPainter>

TopLineBevel::TopLineBevel(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TopLineBevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(platform::toQColor(platform::clBtnShadow));
    // Both end points are drawn: a width of 100 covers x 0 to 99.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(platform::toQColor(platform::clBtnHighlight));
    painter.drawLine(0, 1, width() - 1, 1);
}
