#pragma once
// Screen-reader support of the painted controls: the label reads as its caption, the progress
// bar and the gauge as their percentage.

// Registers the controls with Qt's accessibility; each control's constructor calls it, and only
// the first call does anything.
void installControlAccessibility();
