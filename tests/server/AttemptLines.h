#pragma once
// The record lines of made-up attempts, as the program writes them, for the server's tests.

#include "journal/Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <vector>

namespace attemptlines {

// An attempt id of 32 hex digits from a number and a tag.
inline QString attemptId(int number, int tag = 0) {
    return QStringLiteral("%1%2")
        .arg(tag, 8, 16, QLatin1Char('0'))
        .arg(number, 24, 16, QLatin1Char('0'));
}

// The lines of one attempt: its start, an answer per question, and the finish when finished.
// The answer at position p is right when p is odd; the start is at started, each answer
// seven seconds after the one before.
inline std::vector<QByteArray> attempt(const QString& id, int questions, bool finished,
                                       const QDateTime& started, const QString& host = "pc01",
                                       const QString& learner = "Иванова Анна") {
    std::vector<QByteArray> lines;
    journal::StartRecord start;
    start.attempt = id;
    start.time = started.toOffsetFromUtc(3 * 3600).toString(Qt::ISODate);
    start.host = host;
    start.user = QStringLiteral("ученик");
    start.learner = learner;
    start.group = QStringLiteral("7Б");
    start.file = QStringLiteral("geo.klt");
    start.title = QStringLiteral("География России");
    start.sha256 = QString(64, QLatin1Char('a'));
    start.count = questions;
    for (int p = 1; p <= questions; ++p) {
        start.order.push_back(questions + 1 - p);
        start.key += QString::number(1 + p % 4);
    }
    lines.push_back(journal::toJsonLine(start));
    int right = 0;
    for (int p = 1; p <= questions; ++p) {
        journal::AnswerRecord answer;
        answer.attempt = id;
        answer.time = started.addSecs(7 * p).toOffsetFromUtc(3 * 3600).toString(Qt::ISODate);
        answer.position = p;
        answer.question = questions + 1 - p;
        answer.right = 1 + p % 4;
        answer.correct = p % 2 == 1;
        answer.chosen = answer.correct ? answer.right : 1 + (p + 1) % 4;
        answer.seconds = 6.5 + p / 8.0;
        right += answer.correct;
        lines.push_back(journal::toJsonLine(answer));
    }
    if (finished) {
        journal::FinishRecord finish;
        finish.attempt = id;
        finish.time =
            started.addSecs(7 * questions + 1).toOffsetFromUtc(3 * 3600).toString(Qt::ISODate);
        finish.correct = right;
        finish.percent = questions ? right * 100 / questions : 0;
        finish.grade = finish.percent >= 90   ? 5
                       : finish.percent >= 70 ? 4
                       : finish.percent >= 50 ? 3
                                              : 2;
        finish.clock = QTime(0, 0).addSecs(7 * questions + 1).toString(QStringLiteral("HH:mm:ss"));
        lines.push_back(journal::toJsonLine(finish));
    }
    return lines;
}

} // namespace attemptlines
