// While the metafile helper takes its time, the program does not freeze: its windows go on
// painting and its timers run, but whatever the learner presses meanwhile is dropped, so that
// nothing is answered on a screen that is not yet whole. A picture asked for during that wait
// is drawn too.

#include "graphics/MetafileClient.h"
#include "tests/TestFiles.h"
#include "tests/platform/Watchdog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QByteArray pixelsOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// A window that counts its paints.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class TestMetafileWait : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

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
        testfiles::writeFile(m_dir.filePath("right.raw"), pixelsOf(QSize(200, 200), Qt::blue));
    }

    void cleanup() { platform::setMetafileHelperPath({}); }

    void windowsPaintWhileTheHelperDraws_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("answers after a second")
            << QByteArray("cat >/dev/null; sleep 1; cat '" +
                          QFile::encodeName(m_dir.filePath("right.raw")) + "'")
            << true;
        QTest::newRow("hangs") << QByteArray("cat >/dev/null; exec sleep 60") << false;
    }

    void windowsPaintWhileTheHelperDraws() {
        QFETCH(QByteArray, body);
        QFETCH(bool, drawn);
        const Watchdog watchdog(60);
        platform::setMetafileHelperPath(helper(QTest::currentDataTag(), body));

        PaintCounter window;
        window.resize(200, 100);
        QPushButton button(QStringLiteral("Продолжить"), &window);
        int presses = 0;
        connect(&button, &QPushButton::clicked, [&] { ++presses; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // During the wait: the clock ticks and repaints, the learner presses the button, and a
        // second picture is asked for.
        int ticks = 0;
        int paintsDuringWait = 0;
        bool waiting = true;
        QImage nested;
        QTimer clock;
        connect(&clock, &QTimer::timeout, [&] {
            if (!waiting)
                return;
            ++ticks;
            paintsDuringWait = window.paints;
            window.update();
            if (ticks == 4)
                QTest::mouseClick(&button, Qt::LeftButton);
            if (ticks == 6 && drawn)
                nested = platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200));
        });
        clock.start(50);
        const int paintsBefore = window.paints;
        const QImage image = platform::renderMetafile(QByteArray(64, '\1'), "wmf", QSize(200, 200));
        waiting = false;

        QCOMPARE(image.isNull(), !drawn);
        if (drawn) {
            QCOMPARE(image.pixelColor(5, 5), QColor(Qt::blue));
            QCOMPARE(nested.pixelColor(5, 5), QColor(Qt::blue));
        }
        QVERIFY2(ticks >= 6, qPrintable(QString::number(ticks)));
        QVERIFY2(paintsDuringWait > paintsBefore + 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(paintsBefore).arg(paintsDuringWait)));
        QCOMPARE(presses, 0);
        // The same press once the wait is over goes through.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 1);
    }
};

QTEST_MAIN(TestMetafileWait)
#include "test_metafilewait.moc"
