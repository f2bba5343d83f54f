#pragma once
// Windows are centred on the screen the first time they are shown and come back where they
// were afterwards.

class QWidget;

namespace platform {

// Installs the rule on a top-level window; call once, after its size is set.
void centreOnFirstShow(QWidget* window);

} // namespace platform
