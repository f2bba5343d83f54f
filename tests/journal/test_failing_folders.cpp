// Journal folders that cannot be written, with real processes and real file systems: a missing
// parent, a file in the folder's place, a read-only mount, a full disk, no permission, a pipe in
// the journal file's place and a file system that never answers. Each time the spool keeps every
// record, kelto --journal-status says why and ends with 1; once the folder can be written, the
// next start sends the spool, each record once.

#include "JournalFixture.h"
#include "Processes.h"

#include "../TestFiles.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace journalfixture;
using namespace processes;

namespace {

bool root() {
    return ::geteuid() == 0;
}

// What runs the journal program in a case: a command in front of it, or none.
QStringList asNobody() {
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
            QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral("--")};
}

// In a mount namespace of its own, with script run first ("$0" is the folder).
QStringList inMountNamespace(const QString& folder, const QString& script) {
    return {QStringLiteral("unshare"),
            QStringLiteral("-m"),
            QStringLiteral("--propagation"),
            QStringLiteral("private"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            script + QStringLiteral(" && shift && exec \"$@\""),
            folder,
            QStringLiteral("--")};
}

} // namespace

class TestFailingFolders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void folderThatCannotBeWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // part of the error --journal-status prints
        QTest::newRow("missing parent") << "parent"
                                        << "нет папки";
        QTest::newRow("a file in its place") << "file"
                                             << "стоит файл";
        QTest::newRow("read-only")
            << "readonly" << (root() ? "Read-only file system" : "Permission denied");
        QTest::newRow("full disk") << "full"
                                   << "No space left on device";
        QTest::newRow("no permission") << "permission"
                                       << "Permission denied";
        QTest::newRow("a pipe in place of the journal file") << "pipe"
                                                             << "не обычный файл";
    }

    void folderThatCannotBeWritten() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString root = m_dir.path() + QStringLiteral("/case%1").arg(++m_case);
        const QString tests = root + QStringLiteral("/tests");
        const QString parent = root + QStringLiteral("/share");
        QString folder = parent + QStringLiteral("/results");
        QStringList wrapper;
        QProcessEnvironment environment = caseEnvironment(root);
        QString user = journal::loginName();
        if (kind != u"parent")
            QVERIFY(QDir().mkpath(parent));
        if (kind == u"file") {
            testfiles::writeFile(folder, "not a folder");
        } else if (kind == u"readonly") {
            QVERIFY(QDir().mkpath(folder));
            if (::root())
                wrapper = inMountNamespace(folder,
                                           QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o "
                                                          "remount,bind,ro \"$0\""));
            else
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        } else if (kind == u"full") {
            if (!::root())
                QSKIP("a small tmpfs needs root (CI runs as root)");
            QVERIFY(QDir().mkpath(folder));
            // The tmpfs filled up before the journal comes.
            wrapper = inMountNamespace(
                folder, QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\" && { head -c 1M "
                                       "/dev/zero > \"$0/fill\" 2>/dev/null; true; }"));
        } else if (kind == u"permission") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
            if (::root()) {
                // Another user's folder: the journal runs as nobody, with a home of its own.
                QVERIFY(QDir().mkpath(root + QStringLiteral("/state")));
                QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/state")).constData(),
                                0777) == 0);
                QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
                QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
                wrapper = asNobody();
                user = QStringLiteral("nobody");
            } else {
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0) == 0);
            }
        } else if (kind == u"pipe") {
            QVERIFY(QDir().mkpath(folder));
            const QString file = folder + u'/' +
                                 journal::fileNamePart(journal::hostName() + u'-' + user) +
                                 QStringLiteral(".jsonl");
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        }
        testfiles::writeFile(tests + QStringLiteral("/kelto.ini"),
                             "[journal]\nfolder=" + QFile::encodeName(folder) + '\n');
        if (::root() && kind == u"permission")
            QVERIFY(::chmod(QFile::encodeName(tests).constData(), 0755) == 0);

        // One attempt of three questions: five records.
        const auto feed = [&](const QStringList& args) {
            QStringList command = wrapper;
            command << built(QStringLiteral("journal_feed")) << tests << args;
            return run(command.front(), command.mid(1), environment);
        };
        const Run failing = feed({QStringLiteral("1")});
        QCOMPARE(failing.status, 0);
        QVERIFY2(failing.out.endsWith("spooled 5\nwaiting\n"), failing.out + failing.err);

        const auto status = [&] {
            QStringList command = kind == u"permission" && ::root() ? asNobody() : QStringList();
            command << built(QStringLiteral("kelto")) << QStringLiteral("--journal-status")
                    << tests;
            return run(command.front(), command.mid(1), environment);
        };
        const Run told = status();
        const QString text = QString::fromLocal8Bit(told.out);
        QCOMPARE(told.status, 1);
        QVERIFY2(text.contains(QStringLiteral("ждут отправки: 5")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains(folder), qPrintable(text));
        QCOMPARE(told.err, QByteArray());

        // The folder mended.
        if (kind == u"parent")
            QVERIFY(QDir().mkpath(parent));
        else if (kind == u"file" || kind == u"pipe")
            QVERIFY(QFile::remove(
                kind == u"file"
                    ? folder
                    : folder + u'/' + journal::fileNamePart(journal::hostName() + u'-' + user) +
                          QStringLiteral(".jsonl")));
        else
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        // A mount of the case ended with its process: the next start runs without it.
        if (kind == u"readonly" || kind == u"full")
            wrapper.clear();
        const Run mended = feed({QStringLiteral("0")});
        QVERIFY2(mended.out.endsWith("delivered\n"), mended.out + mended.err);
        const ReadBack back =
            readJournal(folder + u'/' + journal::fileNamePart(journal::hostName() + u'-' + user) +
                        QStringLiteral(".jsonl"));
        QCOMPARE(back.records.size(), size_t(5));
        QCOMPARE(back.broken, 0);
        QCOMPARE(arrivals(back).size(), 5);
        const Run after = status();
        QCOMPARE(after.status, 0);
        QVERIFY2(after.out.contains("ждут отправки: 0"), after.out);
    }

    void folderThatNeverAnswers() {
        const QString root = m_dir.path() + QStringLiteral("/stalled");
        const QString mount = root + QStringLiteral("/mnt");
        HangingMount hanging(mount);
        if (!hanging.unusable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no never-answering file system: ") +
                             hanging.unusable()));
        const QString tests = root + QStringLiteral("/tests");
        testfiles::writeFile(tests + QStringLiteral("/kelto.ini"),
                             "[journal]\nfolder=" + QFile::encodeName(mount) + "/results\n");
        const QProcessEnvironment environment = caseEnvironment(root);
        QProcess feed;
        feed.setProcessEnvironment(environment);
        feed.start(built(QStringLiteral("journal_feed")),
                   {tests, QStringLiteral("2"), QStringLiteral("--hold")});
        QByteArray seen;
        // Every record reaches the spool although the folder holds up its sending.
        QVERIFY2(waitForLine(feed, "holding", seen), seen);
        const auto status = [&] {
            return run(built(QStringLiteral("kelto")), {QStringLiteral("--journal-status"), tests},
                       environment, 20000);
        };
        const Run during = status();
        QCOMPARE(during.status, 1);
        QVERIFY2(during.out.contains("ждут отправки: 10"), during.out);
        QVERIFY2(during.out.contains("ещё не закончилась: место назначения не отвечает"),
                 during.out);
        // Killed, the program cannot end while its request waits: it still holds the sending.
        ::kill(pid_t(feed.processId()), SIGKILL);
        const Run killed = status();
        QCOMPARE(killed.status, 1);
        QVERIFY2(killed.out.contains("ещё не закончилась"), killed.out);
        // Once the folder's server is gone the program ends; the records wait in the spool.
        hanging.end();
        QVERIFY(feed.waitForFinished(20000));
        const Run after = status();
        QCOMPARE(after.status, 1);
        QVERIFY2(after.out.contains("ждут отправки: 10"), after.out);
        QVERIFY2(after.out.contains("не ответило до конца работы программы"), after.out);
    }
};

QTEST_GUILESS_MAIN(TestFailingFolders)
#include "test_failing_folders.moc"
