#pragma once
// The processes that a stand-in metafile helper leaves, seen from /proc: what the client's kill
// of a helper's process group has to leave no trace of.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QThread>

namespace helperprocesses {

// The live (not yet dead) processes of a process group.
inline QList<int> liveProcessesOfGroup(int group) {
    QList<int> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp ...; the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toInt() == group)
            found << pid;
    }
    return found;
}

// Whether nothing of the group is left within patience (a killed process ends a moment after
// the kill); the event loop runs meanwhile, as the program's would.
inline bool groupEnds(int group, int patienceMs = 10000) {
    if (group <= 1)
        return false;
    const QDeadlineTimer patience(patienceMs);
    while (!liveProcessesOfGroup(group).isEmpty()) {
        if (patience.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

} // namespace helperprocesses
