#pragma once
// Screen-reader support of the painted controls: the label reads as its caption, the progress
// bar and the gauge as their percentage.

#include <functional>

class QAccessibleEvent;

// Registers the controls with Qt's accessibility, and the program's windows as frames named by
// their titles; each control's constructor calls it, and only the first call does anything.
void installControlAccessibility();

class QWidget;
class TcrLabel;

// A label whose text its window's accessible description repeats (the verdict lines of the
// feedback dialog): a screen reader reads it with the window, not a second time on its own.
void partOfWindowDescription(TcrLabel* label);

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
