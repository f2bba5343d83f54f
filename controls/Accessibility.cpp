/*
 * Gives Qt the accessible interfaces of the program's own controls and filters which change events
 * reach the platform's bridge to screen readers. Registration fills one list of types and makers;
 * when Qt asks for an object's interface, the factory takes a maker from that list or falls back
 * to a window interface. An announced event goes to the listener first, then through Qt to the
 * update filter, which drops content changes of silenced widgets. The factory and the filter are
 * hooked in once, by whichever registering call comes first. The shared state sits in
 * function-level statics without a lock, so the calls belong on the GUI thread.
 */
#include "controls/Accessibility.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QDialog>
#include <QList>
#include <QSet>
#include <functional>
#include <utility>

namespace {

// The pointers serve only as keys and are not followed, so an entry can still be removed while its
// widget is being destroyed.
QSet<const QObject*>& describing() {
    static QSet<const QObject*> labels;
    return labels;
}

// Calls shownText anew on each request for the name, so there is no stored copy to keep up to
// date.
class TextAccessible : public QAccessibleWidget {
public:
    TextAccessible(QWidget* widget, std::function<QString()> shownText)
        : QAccessibleWidget(widget, QAccessible::StaticText)
        , m_shownText(std::move(shownText)) {}

    // A label whose text is also its window's description is tied to the window, so that a
    // screen reader reads it once, with the description, and not again as a loose label.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        // match is a mask of the relations asked for; the window is added only when Labelled is
        // among them and Qt has an interface for it.
        if ((match & QAccessible::Labelled) && describing().contains(widget()))
            if (QAccessibleInterface* window =
                    QAccessible::queryAccessibleInterface(widget()->window()))
                found.append({window, QAccessible::Labelled});
        return found;
    }

    QString text(QAccessible::Text kind) const override {
        // A name set explicitly on the widget wins over the shown text.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return m_shownText();
        return QAccessibleWidget::text(kind);
    }

private:
    std::function<QString()> m_shownText;
};

// A read-only value from 0 to 100 per cent.
class PercentAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    PercentAccessible(QWidget* widget, std::function<int()> percent)
        : QAccessibleWidget(widget, QAccessible::ProgressBar)
        , m_percent(std::move(percent)) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed because the result is a void pointer: the value interface is the
        // second base, so a plain this would give the wrong address.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return QStringLiteral("%1%").arg(m_percent());
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QVariant currentValue() const override { return m_percent(); }
    void setCurrentValue(const QVariant&) override {} // the learner cannot change it
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    std::function<int()> m_percent;
};

// A window of the program's own (a plain widget at the top) is a frame named by its title; Qt
// would present it as a mere filler.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}
};

bool isPlainWindow(QObject* object) {
    if (!object->isWidgetType() || qobject_cast<QDialog*>(object))
        return false;
    // Only a direct subclass of QWidget with its own meta-object passes: a bare QWidget has
    // QObject as its superclass. QDialog itself derives directly from QWidget, hence its exclusion
    // above.
    const QMetaObject* base = object->metaObject()->superClass();
    return base == &QWidget::staticMetaObject && static_cast<QWidget*>(object)->isWindow();
}

QSet<const QObject*>& silenced() {
    static QSet<const QObject*> objects;
    return objects;
}

// What a silenced object tells of a change of its text or value goes nowhere; focus, states and
// showing still go through.
bool isSilencedChange(const QAccessibleEvent* event) {
    switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::NameChanged:
    case QAccessible::VisibleDataChanged:
        return silenced().contains(event->object());
    default:
        return false;
    }
}

void filterUpdate(QAccessibleEvent* event);

// Qt keeps one update handler and no chain: the event goes on to the platform's bridge by
// taking ours out for that one call.
void passOn(QAccessibleEvent* event) {
    // With the filter still installed, updateAccessibility would call it again and recurse without
    // end.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterUpdate);
}

void filterUpdate(QAccessibleEvent* event) {
    if (!isSilencedChange(event))
        passOn(event);
}

AccessibilityListener& listener() {
    static AccessibilityListener instance;
    return instance;
}

struct Registered {
    const QMetaObject* type;
    AccessibleMaker make;
};

QList<Registered>& registered() {
    static QList<Registered> makers;
    return makers;
}

QAccessibleInterface* controlInterface(const QString&, QObject* object) {
    // The first match in order of registration wins, and cast also accepts subclasses, so a
    // derived type must be registered before its base to get its own maker.
    for (const Registered& entry : registered())
        if (entry.type->cast(object))
            return entry.make(object);
    if (isPlainWindow(object))
        return new WindowAccessible(static_cast<QWidget*>(object));
    // Null leaves the object to Qt's other factories and its built-in interfaces.
    return nullptr;
}

} // namespace

void installControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        QAccessible::installUpdateHandler(filterUpdate);
        return true;
    }();
    (void)installed;
}

void registerAccessible(const QMetaObject& type, AccessibleMaker make) {
    installControlAccessibility();
    // A type registered twice keeps its first maker.
    for (const Registered& entry : registered())
        if (entry.type == &type)
            return;
    registered().append({&type, make});
}

// The function is kept and called later, so whatever it captures must outlive the interface.
QAccessibleInterface* textAccessible(QWidget* widget, std::function<QString()> shownText) {
    return new TextAccessible(widget, std::move(shownText));
}

QAccessibleInterface* percentAccessible(QWidget* widget, std::function<int()> percent) {
    return new PercentAccessible(widget, std::move(percent));
}

void partOfWindowDescription(QWidget* text) {
    installControlAccessibility();
    describing().insert(text);
    // Without the removal, a later widget allocated at the same address would count as a
    // description.
    QObject::connect(text, &QObject::destroyed, [text] { describing().remove(text); });
}

void readOnDemandOnly(QWidget* widget) {
    installControlAccessibility();
    silenced().insert(widget);
    QObject::connect(widget, &QObject::destroyed, [widget] { silenced().remove(widget); });
}

bool isReadOnDemandOnly(const QAccessibleEvent& event) {
    return isSilencedChange(&event);
}

void announceAccessibility(QAccessibleEvent& event) {
    // The listener hears silenced changes too, since the filter acts only in the Qt call below.
    if (listener())
        listener()(event);
    QAccessible::updateAccessibility(&event);
}

void setAccessibilityListener(AccessibilityListener newListener) {
    listener() = std::move(newListener);
}
