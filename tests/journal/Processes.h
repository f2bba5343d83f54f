#pragma once
// Real processes for the journal's tests: the built programs beside the test, run in an
// environment of the case's own (home, state, configuration), and a never-answering file
// system mounted for a case.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace processes {

inline QString built(const QString& name) {
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

// An environment whose home, state and configuration are under root, so that nothing of the
// machine's own settings or spool takes part.
inline QProcessEnvironment caseEnvironment(const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/sysconfig"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (at most timeoutMs); a program that does not end fails the test.
inline Run run(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment, int timeoutMs = 60000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    Run result;
    if (!process.waitForStarted(10000)) {
        qWarning("cannot start %s", qPrintable(program));
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        qWarning("%s did not end", qPrintable(program));
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Waits until the process has printed a line that starts with text; false when it ends first
// or after timeoutMs. seen is the last line read.
inline bool waitForLine(QProcess& process, const QByteArray& text, QByteArray& seen,
                        int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (process.canReadLine()) {
            seen = process.readLine().trimmed();
            if (seen.startsWith(text))
                return true;
        }
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(50);
    }
    return false;
}

// Whether this machine lets the test make namespaces of these kinds (unshare's options): a
// container may forbid it even to root.
inline bool canUnshare(const QStringList& kinds) {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), kinds + QStringList{QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

inline void kill9(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(10000);
}

// A file system of the tests (hangfs, badreadfs) mounted on a folder for as long as the object
// lives; unusable() says why not when FUSE cannot be used here.
class FuseMount {
public:
    FuseMount(const QString& program, const QString& mountPoint, const QStringList& arguments = {})
        : m_mountPoint(mountPoint) {
        const QString path = built(program);
        if (!QFileInfo::exists(path)) {
            m_why = program + QStringLiteral(" was not built (libfuse3-dev missing)");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = QStringLiteral("/dev/fuse cannot be used by this user");
            return;
        }
        QDir().mkpath(mountPoint);
        m_process = std::make_unique<QProcess>();
        m_process->start(path, QStringList{mountPoint} + arguments);
        QByteArray seen;
        if (!waitForLine(*m_process, "mounted", seen, 10000))
            m_why = program + QStringLiteral(" could not mount: ") +
                    QString::fromLocal8Bit(m_process->readAllStandardError());
    }
    ~FuseMount() { end(); }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;
    // Killing the server ends every waiting request with an error (a process blocked in one
    // cannot even be killed before that); then the mount goes.
    void end() {
        if (!m_process)
            return;
        kill9(*m_process);
        m_process.reset();
        QProcess::execute(QStringLiteral("fusermount3"),
                          {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
    }
    const QString& unusable() const { return m_why; }

private:
    QString m_mountPoint;
    QString m_why;
    std::unique_ptr<QProcess> m_process;
};

// hangfs: a file system that never answers.
class HangingMount : public FuseMount {
public:
    explicit HangingMount(const QString& mountPoint)
        : FuseMount(QStringLiteral("hangfs"), mountPoint) {}
};

} // namespace processes
