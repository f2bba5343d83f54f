#include "quiz/Clock.h"

#include "quiz/TestState.h"

namespace quiz {

void Tick() {
    ++Seconds;
    if (Seconds == 60) {
        Seconds = 0;
        ++Minutes;
        if (Minutes == 60) {
            Minutes = 0;
            ++Hours;
            if (Hours == 24)
                Hours = 0;
        }
    }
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
