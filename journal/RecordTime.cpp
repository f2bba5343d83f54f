/*
 * Reads a time text into UTC seconds and an offset in minutes, and writes such a time as local
 * date and clock. Parsing works at fixed positions up to the seconds, then walks the optional
 * fraction and the zone; the date becomes a day number counted from 1970-01-01, which a caller's
 * memo keeps between calls. For display, localDay cuts the local seconds into days, and localDate
 * and localClock build on it.
 */
#include "journal/RecordTime.h"

namespace journal {
namespace {

bool digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// month must be 1 to 12, since it indexes the table; the parser tests that before it calls. 1900
// is no leap year, 2000 is one.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

// The proleptic Gregorian calendar, by eras of 400 years (H. Hinnant's algorithm).
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years begin in March here, so a leap day is the last day of its year, and January and
    // February count to the year before.
    const std::int64_t y = std::int64_t(year) - (month <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Months count from March as 0, and (153 * m + 2) / 5 is the days before month m: 31 for
    // April, 61 for May.
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Leap days are taken out before the division by 365; the last term keeps day 146096, the
    // final one of an era, in year 399 instead of 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

std::optional<RecordTime> parseRecordTime(std::string_view text) {
    RecordDayMemo memo;
    return parseRecordTime(text, memo);
}

std::optional<RecordTime> parseRecordTime(std::string_view text, RecordDayMemo& memo) {
    if (text.size() < 19)
        return std::nullopt;
    // The date of one machine's records changes once a day: it is read when it does.
    if (!memo.days || text.compare(0, 10, std::string_view(memo.date, 10)) != 0) {
        int year, month, day;
        if (!digits(text, 0, 4, year) || text[4] != '-' || !digits(text, 5, 2, month) ||
            text[7] != '-' || !digits(text, 8, 2, day) || month < 1 || month > 12 || day < 1 ||
            day > daysInMonth(year, month))
            return std::nullopt;
        // Stored only after the checks above, so a bad date leaves the memo's earlier pair intact.
        text.copy(memo.date, 10);
        memo.days = daysFromCivil(year, month, day);
    }
    int hour, minute, second;
    if ((text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2, hour) ||
        text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second))
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    size_t at = 19;
    // The fraction is checked but dropped: 05.9 counts as second 5. A point needs at least one
    // digit after it.
    if (at < text.size() && text[at] == '.') {
        const size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == first)
            return std::nullopt;
    }
    int offset = 0;
    if (at + 1 == text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        offset = 0;
    } else {
        int offsetHours, offsetMinutes;
        // Exactly six characters must remain; tested first, this also keeps the reads after it
        // within the text.
        if (at + 6 != text.size() || (text[at] != '+' && text[at] != '-') ||
            !digits(text, at + 1, 2, offsetHours) || text[at + 3] != ':' ||
            !digits(text, at + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offset = (offsetHours * 60 + offsetMinutes) * (text[at] == '-' ? -1 : 1);
    }
    // A leap second is shown as the last second of its minute.
    const std::int64_t local =
        *memo.days * 86400 + hour * 3600 + minute * 60 + (second == 60 ? 59 : second);
    // 02:00 at +03:00 is 23:00 UTC of the day before.
    return RecordTime{local - std::int64_t(offset) * 60, offset};
}

std::int64_t localDay(const RecordTime& time) {
    const std::int64_t local = time.localSeconds();
    // Rounds down before 1970 too: second -1 is in day -1, where plain division would give day 0.
    return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

QString localDate(const RecordTime& time) {
    int year, month, day;
    civilFromDays(localDay(time), year, month, day);
    return QString::number(year).rightJustified(4, u'0') + u'-' + twoDigits(month) + u'-' +
           twoDigits(day);
}

QString localClock(const RecordTime& time) {
    // Not negative before 1970 either, as localDay rounds down: second -1 gives 86399, shown as
    // 23:59:59.
    const std::int64_t inDay = time.localSeconds() - localDay(time) * 86400;
    return twoDigits(int(inDay / 3600)) + u':' + twoDigits(int(inDay / 60 % 60)) + u':' +
           twoDigits(int(inDay % 60));
}

} // namespace journal
