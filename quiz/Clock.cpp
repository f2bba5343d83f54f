/*
 * Carries a clock reading forward by one second and pads readings into text, keeping no state
 * between calls.
 */
#include "quiz/Clock.h"

namespace quiz {

ClockTime tick(ClockTime time) {
    ++time.seconds;
    // The equality tests rely on fields already in range: 00:59:59 becomes 00:59:60, then
    // 00:60:00, then 01:00:00.
    if (time.seconds == 60) {
        time.seconds = 0;
        ++time.minutes;
        if (time.minutes == 60) {
            time.minutes = 0;
            ++time.hours;
            if (time.hours == 24)
                time.hours = 0;
        }
    }
    return time;
}

QString clockText(int hours, int minutes, int seconds) {
    QString text;
    const auto field = [&text](int value) {
        if (value < 10)
            text += u'0';
        text += QString::number(value);
    };
    field(hours);
    text += u':';
    field(minutes);
    text += u':';
    field(seconds);
    return text;
}

} // namespace quiz
