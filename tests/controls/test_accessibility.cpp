// What a screen reader learns from the painted controls: the label's caption as its name, the
// bar's and the gauge's percentage as a value, and an event whenever either changes.
#include "controls/Accessibility.h"
#include "controls/crGauge.h"
#include "controls/crLabel.h"
#include "controls/crprgbar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QtTest>
#include <functional>

namespace {

// One accessibility event, its fields copied out so that they can be read after the listener has
// returned. The value stays an invalid QVariant for every type but ValueChanged, and the object
// pointer is only compared, never followed.
struct Heard {
    QObject* object;
    QAccessible::Event type;
    QVariant value;
};
// Shared by all tests of the process: listen() appends, init() empties it before each row, and the
// tests empty it again once their setup is done, so that events of the setup are not counted.
QList<Heard> heard;

void listen(QAccessibleEvent& event) {
    QVariant value;
    // The type is what tells the event's class, so the downcast is allowed only behind this check.
    if (event.type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent&>(event).value();
    heard.append({event.object(), event.type(), value});
}

int heardOf(QObject* object, QAccessible::Event type) {
    int n = 0;
    for (const Heard& h : heard)
        n += h.object == object && h.type == type;
    return n;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setAccessibilityListener(listen); }
    void init() { heard.clear(); }

    void labelReadsItsCaption_data();
    void labelReadsItsCaption();
    void percentIsTheValue_data();
    void percentIsTheValue();
};

void TestAccessibility::labelReadsItsCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("showAccelChar");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Выбери тему:" << true << "Выбери тему:";
    QTest::newRow("prefix taken out") << "&Ответ" << true << "Ответ";
    QTest::newRow("double ampersand") << "A&&B" << true << "A&B";
    QTest::newRow("prefix off") << "&Ответ" << false << "&Ответ";
}

void TestAccessibility::labelReadsItsCaption() {
    QFETCH(QString, caption);
    QFETCH(bool, showAccelChar);
    QFETCH(QString, name);
    TcrLabel label;
    // Set before the list is emptied, so only the caption's own event can count below.
    label.setShowAccelChar(showAccelChar);
    // The interface is fetched before the caption is written, so the name read from it later has
    // to follow the label.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::StaticText);
    heard.clear();

    label.setCaption(caption);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(heardOf(&label, QAccessible::NameChanged), 1);

    label.setCaption(caption); // the same again: nothing to announce
    QCOMPARE(heardOf(&label, QAccessible::NameChanged), 1);
}

void TestAccessibility::percentIsTheValue_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("percent");
    // Each expected percentage differs from the starting 30, so the first write is a real change
    // in every row: 150 ends at 100, and -4 at 0.
    QTest::newRow("bar 50") << "bar" << 50 << 50;
    QTest::newRow("bar clamped") << "bar" << 150 << 100;
    QTest::newRow("gauge 70") << "gauge" << 70 << 70;
    QTest::newRow("gauge clamped") << "gauge" << -4 << 0;
}

void TestAccessibility::percentIsTheValue() {
    QFETCH(QString, control);
    QFETCH(int, written);
    QFETCH(int, percent);
    TcrProgressBar bar;
    TcrGauge gauge;
    bar.setPercent(30);
    gauge.setProgress(30);
    // The two pointer types have no common type of their own; casting one to QWidget* lets the
    // conditional convert the other.
    QWidget* widget = control == "bar" ? static_cast<QWidget*>(&bar) : &gauge;
    const std::function<void(int)> write = [&](int value) {
        if (control == "bar")
            bar.setPercent(value);
        else
            gauge.setProgress(value);
    };
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::ProgressBar);
    QAccessibleValueInterface* value = face->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 30);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    heard.clear();

    write(written);
    QCOMPARE(value->currentValue().toInt(), percent);
    // arg() replaces only %1 and leaves the last percent sign, so 50 reads "50%".
    QCOMPARE(face->text(QAccessible::Value), QStringLiteral("%1%").arg(percent));
    QCOMPARE(heardOf(widget, QAccessible::ValueChanged), 1);
    // The count above guarantees that the list is not empty. The value event must also be the last
    // one heard, as any other type would carry no value.
    QCOMPARE(heard.last().value.toInt(), percent);

    // Writes the clamped number, not the row's input: after 150 the bar gets 100 over 100. The
    // list is not emptied, so the total has to stay at 1.
    write(percent); // unchanged
    QCOMPARE(heardOf(widget, QAccessible::ValueChanged), 1);
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
