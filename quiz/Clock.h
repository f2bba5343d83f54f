#pragma once

#include <QString>

namespace quiz {

// A reading of the elapsed-time clock: hours 0..23, minutes and seconds 0..59.
struct ClockTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// The reading one second later, wrapping after 23:59:59 to 00:00:00.
ClockTime tick(ClockTime time);

// "hh:mm:ss", two digits each.
QString clockText(int hours, int minutes, int seconds);

} // namespace quiz
