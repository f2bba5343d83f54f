// The teacher's window over the school's server, driven through its controls: the same rows as
// over the folder that the same records came from, and «Сейчас» following the server live,
// through its notification, within 2 s of a record's arrival.

#include "PgServer.h"

#include "journal/LiveJournal.h"
#include "journal/Record.h"
#include "journal/ServerAddress.h"
#include "journal/ServerDestination.h"
#include "journal/ServerSchema.h"
#include "results/core/AttemptsModel.h"
#include "results/core/NowModel.h"
#include "results/window/AttemptsPage.h"
#include "results/window/NowPage.h"
#include "results/window/ResultsWindow.h"
#include "tests/results/ClassJournal.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parses a URI the test itself supplies. A parse failure ends the whole run through qFatal, so the
// dereference below is reached only with a value.
journal::ServerAddress address(const QString& uri) {
    QString error;
    const auto parsed = journal::ServerAddress::parse(uri, error);
    if (!parsed)
        qFatal("%s: %s", qPrintable(uri), qPrintable(error));
    return *parsed;
}

// Every cell of a table's model, row by row.
QList<QStringList> cells(QAbstractItemModel* model) {
    // Takes the display text of each cell, so two models compare equal only if rows, columns and
    // their order all match.
    QList<QStringList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

} // namespace

// Qt Test runs initTestCase once before the test slot, which relies on the filled server, the
// journal folder and m_written. If a check fails in initTestCase, the test slot is not run.
class ServerTeacherWindowTest : public QObject {
    Q_OBJECT

    PgServer m_server;
    QTemporaryDir m_dir;
    QString m_journal;
    // Kept after the setup: the live step takes a test from it and counts its attempts.
    sample::ClassJournal m_written;
    std::int64_t m_now = 0;

private slots:
    void initTestCase() {
        // Set before a window exists, so that configuration looked up through this variable falls
        // in the temporary folder and not in the user's own.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY2(m_server.init(), qPrintable(m_server.log()));
        QString error;
        // The schema has to be there before the first delivery below.
        QVERIFY2(journal::initServer(address(m_server.uri("postgres")), error), qPrintable(error));
        m_journal = m_dir.filePath(QStringLiteral("journal"));
        const QString tests = m_dir.filePath(QStringLiteral("tests"));
        QDir().mkpath(m_journal);
        QDir().mkpath(tests);
        m_now = QDateTime::currentSecsSinceEpoch();
        m_written = sample::writeClassJournal(m_journal, tests, m_now);
        // Each machine's records reach the server as its program sends them.
        journal::ServerDestination destination(address(m_server.uri("postgres")));
        for (const QFileInfo& file : QDir(m_journal).entryInfoList({QStringLiteral("*.jsonl")})) {
            QFile in(file.filePath());
            QVERIFY(in.open(QIODevice::ReadOnly));
            std::vector<QByteArray> lines;
            // A file that ends in a newline splits with an empty last piece: "a\nb\n" gives "a",
            // "b" and "". Only the non-empty pieces are sent, one delivery per file.
            for (const QByteArray& line : in.readAll().split('\n'))
                if (!line.isEmpty())
                    lines.push_back(line);
            QVERIFY2(destination.deliver(lines, error), qPrintable(error));
        }
    }

    void sameRowsLive() {
        results::TestLibrary library;
        journal::LiveJournal fromFolder;
        // This window is never shown; its models are the reference for the server's window.
        results::ResultsWindow folderWindow(fromFolder, library);
        QVERIFY(folderWindow.openFolder(m_journal));

        journal::LiveJournal fromServer;
        results::ResultsWindow window(fromServer, library);
        window.show();
        // The same call that opened the folder takes the server's URI here.
        QVERIFY(window.openFolder(m_server.uri("postgres")));
        QVERIFY2(window.windowTitle().endsWith(
                     QStringLiteral("сервер postgres@%1:5432/kelto").arg(m_server.socketDir())),
                 qPrintable(window.windowTitle()));
        QAbstractItemModel* now = window.nowPage()->table()->model();
        QAbstractItemModel* attempts = window.attemptsPage()->table()->model();
        // Without this, two empty tables would pass the comparison below.
        QVERIFY(now->rowCount() > 0);
        // The times so far at one and the same moment in both windows.
        const std::int64_t moment = QDateTime::currentSecsSinceEpoch();
        // Elapsed times depend on the clock, so a second passing between the two reads could make
        // equal records show different text.
        for (results::ResultsWindow* w : {&window, &folderWindow}) {
            w->nowPage()->model()->setNow(moment);
            w->attemptsPage()->model()->setNow(moment);
        }
        QCOMPARE(cells(now), cells(folderWindow.nowPage()->table()->model()));
        QCOMPARE(cells(attempts), cells(folderWindow.attemptsPage()->table()->model()));

        // A new machine starts a test: its row comes by the server's notification.
        std::mt19937_64 random(11);
        const sample::Attempt fresh = sample::makeAttempt(
            random, m_written.tests[1], QStringLiteral("pc12"), QStringLiteral("ucenik12"),
            QStringLiteral("Петрова Ольга"), QStringLiteral("7Б"), m_now, 120, 1, 0);
        // Counted before the delivery, since a count taken after it might already include the new
        // row.
        const int rows = now->rowCount();
        journal::ServerDestination destination(address(m_server.uri("postgres")));
        QString error;
        // Only the start record is sent, with no answers or finish.
        QVERIFY2(destination.deliver({journal::toJsonLine(fresh.start)}, error), qPrintable(error));
        // The macro keeps the event loop running while it polls, which lets the notification be
        // handled; a plain comparison would look too early.
        QTRY_COMPARE_WITH_TIMEOUT(now->rowCount(), rows + 1, 2000);
        // The row count alone would not show whose row arrived.
        bool found = false;
        for (const QStringList& row : cells(now))
            found = found || row.contains(QStringLiteral("Петрова Ольга"));
        QVERIFY(found);
        // Compared without waiting, so the attempts table must already have the new row once
        // «Сейчас» shows it. The cast gives both sides one type, as QCOMPARE needs.
        QCOMPARE(attempts->rowCount(), qsizetype(m_written.attempts.size()) + 1);
    }
};

// Widgets need the QApplication that this macro creates.
QTEST_MAIN(ServerTeacherWindowTest)
#include "test_server_teacher_window.moc"
