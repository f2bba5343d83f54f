#pragma once
// Journals made for the tests and the benchmark: attempts of a lab's machines at a few tests,
// written as the learner's program writes them (journal::toJsonLine), one file per machine and
// login, and kept here as plain values so that a test computes what a reader must show on its
// own, without the reader's code.

#include "journal/Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace sample {

struct Test {
    QString title, file, sha256;
    QString key; // by question number in the file
};

struct Attempt {
    journal::StartRecord start;
    std::vector<journal::AnswerRecord> answers;
    std::optional<journal::FinishRecord> finish;
    std::int64_t startUtc = 0;
    int offsetMinutes = 0;
};

inline QString rfc3339(std::int64_t utc, int offsetMinutes) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(utc, QTimeZone(offsetMinutes * 60));
    return t.toString(Qt::ISODate);
}

inline QString hex(std::mt19937_64& random, int digits) {
    QString text;
    static const char* const letters = "0123456789abcdef";
    for (int i = 0; i < digits; ++i)
        text += QChar(letters[random() % 16]);
    return text;
}

// The percent and grade as the learner's results window shows them.
inline int percentOf(int right, int count) {
    return count ? right * 100 / count : 0;
}
inline int gradeOf(int percent) {
    return percent >= 90 ? 5 : percent >= 70 ? 4 : percent >= 50 ? 3 : 2;
}

inline QString clock(std::int64_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// An attempt at test by a learner, started at startUtc: ability is the chance of each right
// answer; wrongOption, when set, is the option chosen when wrong (else a random wrong one);
// answered < 0 answers everything and finishes.
inline Attempt makeAttempt(std::mt19937_64& random, const Test& test, const QString& host,
                           const QString& user, const QString& learner, const QString& group,
                           std::int64_t startUtc, int offsetMinutes, double ability,
                           int answered = -1, const std::map<int, int>& wrongOption = {}) {
    Attempt a;
    a.startUtc = startUtc;
    a.offsetMinutes = offsetMinutes;
    const int count = int(test.key.size());
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), random);
    QString key;
    for (const int q : order)
        key += test.key[q - 1];
    a.start = {hex(random, 32),
               rfc3339(startUtc, offsetMinutes),
               host,
               user,
               learner,
               group,
               test.file,
               test.title,
               test.sha256,
               count,
               order,
               key};
    std::uniform_real_distribution<double> chance(0, 1);
    std::int64_t at = startUtc;
    int right = 0;
    const int asked = answered < 0 ? count : answered;
    for (int p = 1; p <= asked; ++p) {
        const int q = order[size_t(p - 1)];
        const int keyOption = test.key[q - 1].digitValue();
        int chosen = keyOption;
        if (chance(random) >= ability) {
            const auto forced = wrongOption.find(q);
            if (forced != wrongOption.end()) {
                chosen = forced->second;
            } else {
                do
                    chosen = int(random() % 4) + 1;
                while (chosen == keyOption);
            }
        }
        const double seconds = 3 + double(random() % 40000) / 1000;
        at += std::int64_t(seconds) + 2;
        right += chosen == keyOption;
        a.answers.push_back({a.start.attempt, rfc3339(at, offsetMinutes), p, q, chosen, keyOption,
                             chosen == keyOption, seconds});
    }
    if (answered < 0) {
        const int percent = percentOf(right, count);
        a.finish = journal::FinishRecord{
            a.start.attempt,     rfc3339(at + 1, offsetMinutes), right, percent, gradeOf(percent),
            clock(at - startUtc)};
    }
    return a;
}

// Makes the attempt's answer to a question the given option, and its finish agree.
inline void forceAnswer(Attempt& a, int question, int chosen) {
    int right = 0;
    for (auto& answer : a.answers) {
        if (answer.question == question) {
            answer.chosen = chosen;
            answer.correct = chosen == answer.right;
        }
        right += answer.correct;
    }
    if (a.finish) {
        a.finish->correct = right;
        a.finish->percent = percentOf(right, a.start.count);
        a.finish->grade = gradeOf(a.finish->percent);
    }
}

inline QString fileNameOf(const Attempt& a) {
    return a.start.host + u'-' + a.start.user + QStringLiteral(".jsonl");
}

// The lines of an attempt, in the order the program writes them.
inline std::vector<QByteArray> linesOf(const Attempt& a) {
    std::vector<QByteArray> lines{journal::toJsonLine(a.start)};
    for (const auto& answer : a.answers)
        lines.push_back(journal::toJsonLine(answer));
    if (a.finish)
        lines.push_back(journal::toJsonLine(*a.finish));
    return lines;
}

// Appends bytes to a file of the folder.
inline void append(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::Append))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(bytes);
}

// Writes every attempt to its machine's file, each machine's attempts one after another.
inline void writeAll(const QString& folder, const std::vector<Attempt>& attempts) {
    std::map<QString, QByteArray> files;
    for (const Attempt& a : attempts)
        for (const QByteArray& line : linesOf(a))
            files[fileNameOf(a)] += line + '\n';
    for (const auto& [name, bytes] : files)
        append(folder, name, bytes);
}

} // namespace sample
