/*
 * Supplies the values that tell where a record comes from and when, using the system's user
 * database, random generator and clock. The functions keep no state and can be called in any
 * order.
 */
#include "journal/Identity.h"

#include <QRandomGenerator>
#include <QSysInfo>
#include <QTimeZone>

#include <pwd.h>
#include <unistd.h>

namespace journal {

QString hostName() {
    return QSysInfo::machineHostName();
}

QString loginName() {
    // The effective user counts; without an entry for it, USER is used, then the bare number.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QString::number(::geteuid()) : user;
}

QString newAttemptId() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString id;
    // Padding keeps each word at 8 digits: 0x1f gives "0000001f".
    for (const quint32 word : words)
        id += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return id;
}

QString rfc3339(const QDateTime& moment) {
    // The offset in numbers, "+00:00" included: Qt writes "Z" for a time in UTC.
    const QDateTime local = moment.toOffsetFromUtc(moment.offsetFromUtc());
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so the division works on the absolute value: -12600 seconds
    // make 210 minutes, "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString rfc3339Now() {
    return rfc3339(QDateTime::currentDateTime());
}

// Different texts can give the same name: "a/b" and "a b" both become "a_b".
QString fileNamePart(const QString& text) {
    QString name = text;
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'_' && c != u'-')
            c = u'_';
    return name;
}

} // namespace journal
