#include "controls/Accessibility.h"
#include "controls/crGauge.h"
#include "controls/crLabel.h"
#include "controls/crprgbar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <functional>
#include <utility>

namespace {

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(TcrLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const TcrLabel*>(widget())->displayedText();
        return QAccessibleWidget::text(kind);
    }
};

// A read-only value from 0 to 100 per cent.
class PercentAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    PercentAccessible(QWidget* widget, std::function<int()> percent)
        : QAccessibleWidget(widget, QAccessible::ProgressBar)
        , m_percent(std::move(percent)) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return QStringLiteral("%1%").arg(m_percent());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return m_percent(); }
    void setCurrentValue(const QVariant&) override {} // the learner cannot change it
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    std::function<int()> m_percent;
};

AccessibilityListener& listener() {
    static AccessibilityListener instance;
    return instance;
}

QAccessibleInterface* controlInterface(const QString&, QObject* object) {
    if (auto* label = qobject_cast<TcrLabel*>(object))
        return new LabelAccessible(label);
    if (auto* bar = qobject_cast<TcrProgressBar*>(object))
        return new PercentAccessible(bar, [bar] { return bar->percent(); });
    if (auto* gauge = qobject_cast<TcrGauge*>(object))
        return new PercentAccessible(gauge, [gauge] { return gauge->progressPercent(); });
    return nullptr;
}

} // namespace

void installControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    (void)installed;
}

void announceAccessibility(QAccessibleEvent& event) {
    if (listener())
        listener()(event);
    QAccessible::updateAccessibility(&event);
}

void setAccessibilityListener(AccessibilityListener newListener) {
    listener() = std::move(newListener);
}
