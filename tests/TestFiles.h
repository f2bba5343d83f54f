#pragma once
// Fixture files that tests write into their temporary folders.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

namespace testfiles {

// Writes bytes to path, making its folder first; a failure fails the calling test.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY2(QDir().mkpath(QFileInfo(path).path()), qPrintable(path));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace testfiles
