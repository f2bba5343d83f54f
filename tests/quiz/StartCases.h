#pragma once
// What the tests of a test start share: the first places of a position array, and the key lines
// that fail with the position at which they fail.

#include "quiz/QuestionStore.h"

#include <QList>
#include <QString>
#include <QTest>
#include <string>

namespace startcases {

inline QList<int> firstPlaces(const quiz::PositionArray& values, int count) {
    QList<int> list;
    for (int p = 1; p <= count; ++p)
        list.append(values[size_t(p)]);
    return list;
}

// Columns count, keyLine (bytes written as Latin-1), message, failingPosition.
inline void addBadKeyRows() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("keyLine");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("failingPosition");
    QTest::newRow("31x2") << 4 << "31x2"
                          << "'x' is not a valid integer value" << 3;
    QTest::newRow("31 for four questions") << 4 << "31"
                                           << "'' is not a valid integer value" << 3;
    QTest::newRow("empty key line") << 2 << ""
                                    << "'' is not a valid integer value" << 1;
    QTest::newRow("first character") << 1 << "a"
                                     << "'a' is not a valid integer value" << 1;
    QTest::newRow("blank") << 3 << "3 1"
                           << "' ' is not a valid integer value" << 2;
    QTest::newRow("sign") << 2 << "1+"
                          << "'+' is not a valid integer value" << 2;
    QTest::newRow("Cyrillic letter, decoded")
        << 2 << QStringLiteral("2\xE4") << QStringLiteral("'д' is not a valid integer value") << 2;
}

// The current row of addBadKeyRows, the key line as the bytes of a test file.
struct BadKey {
    int count;
    std::string keyLine;
    QString message;
    int failingPosition;
};

inline BadKey fetchBadKey() {
    QFETCH(int, count);
    QFETCH(QString, keyLine);
    QFETCH(QString, message);
    QFETCH(int, failingPosition);
    return {count, keyLine.toLatin1().toStdString(), message, failingPosition};
}

} // namespace startcases
