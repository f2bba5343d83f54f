#pragma once
// Who and where the records come from, and the values that every record carries: the host
// name, the login, a new attempt's id and the time of day.

#include <QDateTime>
#include <QString>

namespace journal {

// The machine's host name, as gethostname gives it.
QString hostName();
// The login of the user the program runs as.
QString loginName();
// 32 random hex digits from the system's generator.
QString newAttemptId();
// RFC 3339 with the machine's offset from UTC and milliseconds: 2026-03-02T09:15:04.250+03:00.
QString rfc3339(const QDateTime& moment);
QString rfc3339Now();
// A name for a file: every character but letters, digits, '.', '_' and '-' becomes '_'.
QString fileNamePart(const QString& text);

} // namespace journal
