#pragma once
// What the tests of the painted controls share: their picture drawn through the paint event, and
// a count of the paint events that reach a control, and the change signals of its properties.

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMetaProperty>
#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>
#include <QVariantList>
#include <QWidget>
#include <initializer_list>

namespace paintedcontrol {

// The control's own picture drawn over `image` through its paint event, as the window system
// has it drawn; neither the window's background nor any child is drawn first.
inline QImage renderOver(QWidget& control, QImage image) {
    control.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The current row's property (columns "property" and "value") of a control as created: of the
// same type, and equal.
inline void compareRowProperty(const QObject& control) {
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    const QVariant actual = control.property(property.constData());
    QCOMPARE(actual.metaType(), value.metaType());
    QCOMPARE(actual, value);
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

// What writing one property by its name, as a form designer would, did to a control shown in
// its window.
struct WriteEffect {
    bool exposed = false;  // the window came up
    int paintsOnShow = 0;  // paint events before the write (so the count works)
    bool accepted = false; // the property system took the value
    int paints = 0;        // paint events after the write
    QVariant before;       // the property before the write
    QVariant after;        // and after it
    bool notifies = false; // the property has a change signal
    QVariantList notified; // what that signal carried

    // A change signal tells of a new stored value only, and carries it.
    QVariantList notificationsDue() const {
        return after != before ? QVariantList{after} : QVariantList{};
    }
};

inline WriteEffect writeWhileShown(QWidget& window, QWidget& control, const char* property,
                                   const QVariant& value) {
    WriteEffect effect;
    const PaintCounter paints(control);
    window.show();
    effect.exposed = QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
    effect.paintsOnShow = paints.count();
    effect.before = control.property(property);
    const NotifyWatch notified(control, property);
    effect.notifies = notified.valid();
    effect.accepted = control.setProperty(property, value);
    QCoreApplication::processEvents();
    effect.paints = paints.count() - effect.paintsOnShow;
    effect.after = control.property(property);
    effect.notified = notified.values();
    return effect;
}

// A property of a control, a value that it takes in the test, and another one.
struct PropertyValues {
    const char* property;
    int value;
    int other;
};

// A table of writes: the columns property, before (written first), written (written then, with
// the control shown) and repaints; and for every property the rows "<property> same" (its value
// written over itself: no repaint) and "<property> changed" (the other value: one repaint).
inline void addWriteTable(std::initializer_list<PropertyValues> properties) {
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("repaints");
    for (const PropertyValues& p : properties) {
        QTest::addRow("%s same", p.property) << p.property << p.value << p.value << false;
        QTest::addRow("%s changed", p.property) << p.property << p.value << p.other << true;
    }
}

// Runs the current row of such a table on `control`, a child of `window` not shown yet.
inline void checkWriteRow(QWidget& window, QWidget& control) {
    QFETCH(QString, property);
    QFETCH(int, before);
    QFETCH(int, written);
    QFETCH(bool, repaints);
    const QByteArray name = property.toLatin1();
    QVERIFY(control.setProperty(name.constData(), before));
    QCOMPARE(control.property(name.constData()).toInt(), before);
    const WriteEffect effect = writeWhileShown(window, control, name.constData(), written);
    QVERIFY(effect.exposed);
    QVERIFY(effect.paintsOnShow > 0);
    QVERIFY(effect.accepted);
    QCOMPARE(effect.paints, repaints ? 1 : 0);
    QVERIFY(effect.notifies);
    QCOMPARE(effect.notified, effect.notificationsDue());
}

} // namespace paintedcontrol
