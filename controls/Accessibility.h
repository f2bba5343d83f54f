#pragma once
// Screen-reader support that the painted controls build on: the kinds of accessible object
// they are (a text, a percentage), the announcements of their changes, and the program's windows
// as frames named by their titles. It knows no control: each control registers what it is.

#include <QString>
#include <functional>

class QAccessibleEvent;
class QAccessibleInterface;
class QObject;
class QWidget;
struct QMetaObject;

// Installs the factory and the filter of announcements with Qt's accessibility; only the first
// call does anything.
void installControlAccessibility();

// Makes the accessible object of a control of the registered class (or of a class derived
// from it).
using AccessibleMaker = QAccessibleInterface* (*)(QObject* control);
// Registers `make` for the class `type`; a control's constructor calls it. Registering a class
// again changes nothing.
void registerAccessible(const QMetaObject& type, AccessibleMaker make);

// Static text, named by `shownText` unless the widget has an accessible name of its own.
QAccessibleInterface* textAccessible(QWidget* widget, std::function<QString()> shownText);
// A read-only value from 0 to 100 per cent.
QAccessibleInterface* percentAccessible(QWidget* widget, std::function<int()> percent);

// A text whose words its window's accessible description repeats (the verdict lines of the
// feedback dialog): a screen reader reads it with the window, not a second time on its own.
void partOfWindowDescription(QWidget* text);

// A widget whose text changes on its own (the clock) is read when the learner goes to it, but
// its changes are not told to a screen reader, which would speak every one of them.
void readOnDemandOnly(QWidget* widget);
// Whether an event is such a change of such a widget, one that goes nowhere.
bool isReadOnDemandOnly(const QAccessibleEvent& event);

// Tells assistive technology about a change of what a control shows.
void announceAccessibility(QAccessibleEvent& event);

// Also hands every announcement to `listener` (an empty one removes it). Qt passes events on only
// while a screen reader is attached, so tests listen here.
using AccessibilityListener = std::function<void(QAccessibleEvent&)>;
void setAccessibilityListener(AccessibilityListener listener);
