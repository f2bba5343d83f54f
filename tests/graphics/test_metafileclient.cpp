// The program survives whatever the metafile helper does: a crash, a hang, a failure or a
// wrong answer all come back as "Metafile is not valid", and the hang is cut off.

#include "platform/Errors.h"
#include "platform/MetafileClient.h"
#include "platform/Picture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestMetafileClient : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A stand-in helper: a shell script with the given body.
    QString helper(const QString& name, const QByteArray& body) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile picture(m_dir.filePath("pic.wmf"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(64, '\1'));
    }

    void cleanup() { platform::setMetafileHelperPath({}); }

    void failingHelper_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("crashes") << QByteArray("cat >/dev/null; kill -SEGV $$");
        QTest::newRow("exits with an error") << QByteArray("cat >/dev/null; exit 3");
        QTest::newRow("answers nothing") << QByteArray("cat >/dev/null; exit 0");
        QTest::newRow("answers no picture") << QByteArray("cat >/dev/null; echo garbage");
        QTest::newRow("does not read its input") << QByteArray("exit 0");
    }

    void failingHelper() {
        QFETCH(QByteArray, body);
        platform::setMetafileHelperPath(helper(QTest::currentDataTag(), body));
        try {
            platform::loadPicture("pic.wmf", platform::kPictureSize, m_dir.path());
            QFAIL("the picture was accepted");
        } catch (const platform::EInvalidGraphic& e) {
            QCOMPARE(e.message(), QStringLiteral("Metafile is not valid"));
        }
    }

    // A picture of the wrong size is refused like any other wrong answer.
    void wrongSizeAnswer() {
        QImage small(10, 10, QImage::Format_RGB32);
        small.fill(Qt::red);
        const QString png = m_dir.filePath("small.png");
        QVERIFY(small.save(png, "PNG"));
        platform::setMetafileHelperPath(
            helper("wrong-size", "cat >/dev/null; cat '" + QFile::encodeName(png) + "'"));
        QVERIFY(platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200)).isNull());
    }

    // The stand-in proves the client itself works: a right answer is taken.
    void rightAnswer() {
        QImage picture(200, 200, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString png = m_dir.filePath("right.png");
        QVERIFY(picture.save(png, "PNG"));
        platform::setMetafileHelperPath(
            helper("right", "cat >/dev/null; cat '" + QFile::encodeName(png) + "'"));
        const QImage image = platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200));
        QCOMPARE(image.size(), QSize(200, 200));
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::blue));
    }

    // A helper that hangs is killed at its limit; the program goes on.
    void hangingHelperIsCutOff() {
        platform::setMetafileHelperPath(helper("hangs", "exec sleep 60"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200)).isNull());
        // Well under the helper's own 60 s: the limit, not the helper, ended the wait.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestMetafileClient)
#include "test_metafileclient.moc"
