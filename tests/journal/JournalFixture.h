#pragma once
// Shared by the journal's tests: records made up for an attempt, the journal file read back as
// its readers take it, and the modes of what the journal created.

#include "journal/Identity.h"
#include "journal/Record.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <vector>

namespace journalfixture {

// One attempt: its start, an answer per position, its finish.
inline std::vector<journal::Record> attemptRecords(const QString& attempt, int questions) {
    std::vector<journal::Record> records;
    journal::StartRecord start;
    start.attempt = attempt;
    start.time = journal::rfc3339Now();
    start.host = QStringLiteral("host");
    start.user = QStringLiteral("user");
    start.learner = QStringLiteral("Иванова Мария");
    start.group = QStringLiteral("7Б");
    start.file = QStringLiteral("t.klt");
    start.title = QStringLiteral("Проба");
    start.sha256 = QString(64, u'a');
    start.count = questions;
    for (int p = 1; p <= questions; ++p) {
        start.order.push_back(questions + 1 - p);
        start.key += QString::number(1 + p % 4);
    }
    records.push_back(start);
    for (int p = 1; p <= questions; ++p)
        records.push_back(journal::AnswerRecord{attempt, journal::rfc3339Now(), p,
                                                questions + 1 - p, 2, 1 + p % 4, 1 + p % 4 == 2,
                                                1.25 * p});
    records.push_back(journal::FinishRecord{attempt, journal::rfc3339Now(), 1, 50, 3,
                                            QStringLiteral("00:01:02")});
    return records;
}

// The lines of a file as a reader takes them: the records (parsed) and how many lines were
// broken (torn by a kill, say).
struct ReadBack {
    std::vector<QJsonObject> records;
    QList<QByteArray> lines; // the whole lines, in order
    int broken = 0;
};

inline ReadBack readJournal(const QString& path) {
    ReadBack back;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return back;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            ++back.broken;
            continue;
        }
        back.records.push_back(document.object());
        back.lines << line;
    }
    return back;
}

// What identifies a record: attempt, type and position.
inline QString identity(const QJsonObject& record) {
    return record.value(QStringLiteral("attempt")).toString() + u'/' +
           record.value(QStringLiteral("type")).toString() + u'/' +
           QString::number(record.value(QStringLiteral("position")).toInt());
}

// How often each record arrived.
inline QMap<QString, int> arrivals(const ReadBack& back) {
    QMap<QString, int> counts;
    for (const QJsonObject& record : back.records)
        ++counts[identity(record)];
    return counts;
}

inline int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace journalfixture
