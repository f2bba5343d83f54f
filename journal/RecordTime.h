#pragma once
// The time of a record as the learner's machine wrote it (RFC 3339 with its offset), kept as the
// moment (seconds since the epoch, UTC) and the offset, so that a reader shows the machine's own
// wall clock and still orders records from machines in other time zones rightly.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace journal {

struct RecordTime {
    std::int64_t utcSeconds = 0;
    int offsetMinutes = 0; // east of UTC

    // The machine's wall clock at that moment, as seconds since the epoch.
    std::int64_t localSeconds() const { return utcSeconds + std::int64_t(offsetMinutes) * 60; }
    bool operator==(const RecordTime&) const = default;
};

// "2026-03-05T09:15:30+03:00", with "Z" or "z" for UTC, an optional fraction of a second, and
// "t" or a space in the middle; nothing else. A date that does not exist is refused.
std::optional<RecordTime> parseRecordTime(std::string_view text);
// The last date read, so that a reader of many records reads each date once.
struct RecordDayMemo {
    char date[10] = {};
    std::optional<std::int64_t> days;
};
std::optional<RecordTime> parseRecordTime(std::string_view text, RecordDayMemo& memo);

// The wall clock of a moment in its own offset: "YYYY-MM-DD" and "HH:MM:SS".
QString localDate(const RecordTime& time);
QString localClock(const RecordTime& time);
// The calendar day of the wall clock, as days since 1970-01-01.
std::int64_t localDay(const RecordTime& time);

// Days since 1970-01-01 of a calendar date, and back.
std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

} // namespace journal
