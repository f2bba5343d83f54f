#pragma once
// What the tests of the painted controls share: their picture drawn through the paint event, and
// a count of the paint events that reach a control, and the change signals of its properties.

#include <QEvent>
#include <QImage>
#include <QMetaProperty>
#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QSignalSpy>
#include <QVariantList>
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

// Listens to the change signal of one property, found by the property's name.
class NotifyWatch {
public:
    NotifyWatch(QObject& object, const char* property)
        : m_signal(notifySignalOf(object, property))
        , m_spy(&object, m_signal) {}
    bool valid() const { return m_signal.isValid(); }
    // The value that each signal so far carried.
    QVariantList values() const {
        QVariantList values;
        for (const QList<QVariant>& arguments : m_spy)
            values.append(arguments.value(0));
        return values;
    }

private:
    static QMetaMethod notifySignalOf(const QObject& object, const char* property) {
        const QMetaObject* meta = object.metaObject();
        return meta->property(meta->indexOfProperty(property)).notifySignal();
    }

    QMetaMethod m_signal;
    QSignalSpy m_spy;
};

} // namespace paintedcontrol
