#pragma once

#include <QString>

namespace quiz {

// One second on the clock counters Hours, Minutes, Seconds, wrapping after 23:59:59.
void Tick();

// "hh:mm:ss", two digits each.
QString clockText(int hours, int minutes, int seconds);

} // namespace quiz
