/*
 * Keeps the picture at its own size and scales it on each paint.
 */
#include "controls/TImage.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

TImage::TImage(QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(QStringLiteral("Рисунок"));
}

void TImage::setPicture(const QImage& picture) {
    // Clearing an empty box needs no repaint.
    if (picture.isNull() && m_picture.isNull())
        return;
    m_picture = picture;
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // Only the exposed part is redrawn, at the whole box's scale.
    painter.setClipRegion(event->region());
    // Stretched over the whole box, proportions not kept.
    painter.drawImage(rect(), m_picture);
}

} // namespace platform
