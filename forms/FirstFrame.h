#pragma once
// The first frame of a start: what the first window needs is done before it reaches the screen,
// and the rest of the start-up right after that frame, before anything can reach it.

#include <functional>

class QWidget;

// Starts a new start-up: rest runs once window's first frame has reached the screen, or earlier
// when finishCreation() is called; it is dropped when window is destroyed before its first frame.
// Without a window, rest runs at once and no frame is awaited.
void holdUntilFirstFrame(QWidget* window, std::function<void()> rest);

// Runs the rest that holdUntilFirstFrame() holds, now; does nothing when none is held. Every way
// from the first window to what the rest creates calls it first.
void finishCreation();

// Runs action once, right after the first frame is on the screen and the held rest has run; at
// once when that moment has passed. For work that the first frame need not wait for.
void afterFirstFrame(std::function<void()> action);
