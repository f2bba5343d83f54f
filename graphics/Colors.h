#pragma once
// The colour values of platform/TColor.h as Qt draws them.

#include "platform/TColor.h"

#include <QColor>

namespace platform {

// Resolves system colours through the program's one palette (the classic one).
QColor toQColor(TColor color);

} // namespace platform
