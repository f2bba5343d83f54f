// Started on a display without a session bus, the program goes on without one: it launches no
// bus of its own (no dbus-launch or dbus-daemon left running) and writes nothing in the home
// folder. Runs the real program under Xvfb, with a home folder of its own.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The processes whose environment names home as HOME: what the run left behind.
QList<qint64> processesWithHome(const QString& home) {
    QList<qint64> found;
    const QByteArray wanted = "HOME=" + QFile::encodeName(home);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
            found << id;
    }
    return found;
}

} // namespace

class TestNoBusLaunch : public QObject {
    Q_OBJECT
private slots:
    void noBusLaunched() {
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            QSKIP("xvfb-run is not installed");
        // Without dbus-launch nothing could be launched, and the test would show nothing.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
            QSKIP("dbus-launch (dbus-x11) is not installed");
        QTemporaryDir home;
        QTemporaryDir work;
        QVERIFY(home.isValid() && work.isValid());
        for (const QString& name :
             QDir(QStringLiteral(KELTO_SOURCE_DIR "/examples")).entryList(QDir::Files))
            QVERIFY(QFile::copy(QStringLiteral(KELTO_SOURCE_DIR "/examples/") + name,
                                work.filePath(name)));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(work.path());
        // The program runs for a while on the display, then is ended as a session would end it.
        run.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("\"$0\" & pid=$!; sleep 4; kill $pid; wait $pid; echo ran"),
                   QCoreApplication::applicationDirPath() + QStringLiteral("/kelto")});
        const bool ended = run.waitForFinished(60000);
        if (!ended) {
            run.kill();
            run.waitForFinished();
        }
        QVERIFY2(ended, "the run did not end");
        QVERIFY2(run.readAllStandardOutput().contains("ran"), run.readAllStandardError());

        // xvfb-run ends its server without waiting for it; a launched bus would stay for good.
        QList<qint64> left;
        const bool allGone = QTest::qWaitFor(
            [&] { return (left = processesWithHome(home.path())).isEmpty(); }, 10000);
        QStringList names;
        for (const qint64 pid : left) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                names << QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' '));
            ::kill(pid_t(pid), SIGKILL); // ours: started by this run
        }
        QVERIFY2(allGone, qPrintable(names.join(QStringLiteral(", "))));
        QCOMPARE(
            QDir(home.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }
};

QTEST_GUILESS_MAIN(TestNoBusLaunch)
#include "test_no_bus_launch.moc"
