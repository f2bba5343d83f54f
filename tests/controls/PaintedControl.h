#pragma once
// What the tests of the painted controls share: their picture drawn through the paint event, and
// a count of the paint events that reach a control.

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QWidget>

namespace paintedcontrol {

// The control's own picture drawn over `image` through its paint event, as the window system
// has it drawn; neither the window's background nor any child is drawn first.
inline QImage renderOver(QWidget& control, QImage image) {
    control.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Counts the paint events that reach a control, so a test can see that a write repainted it
// (or did not).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& control)
        : QObject(&control) {
        control.installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

} // namespace paintedcontrol
