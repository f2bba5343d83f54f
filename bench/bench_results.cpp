// The teacher's program over a lab's year: a journal of 100,000 finished attempts from 30
// machines (about 1.2 million records).
//   bench_results --make FOLDER [ATTEMPTS]  writes the journal
//   bench_results --plain FOLDER            reads its files and splits them into lines (the
//                                            baseline); prints seconds
//   bench_results --open FOLDER             opens it in the real window, headless, to a filled
//                                            attempts table; prints seconds, peak memory and
//                                            the journal's bytes
//   bench_results --live FOLDER [TIMES]     then appends one record at a time and prints the
//                                            milliseconds from the watcher's notice to the row
//                                            in «Сейчас»
// Each mode runs in a process of its own, so that the peak memory is the opening's alone.

#include "journal/FolderSource.h"
#include "journal/LiveJournal.h"
#include "results/core/NowModel.h"
#include "results/window/AttemptsPage.h"
#include "results/window/NowPage.h"
#include "results/window/ResultsWindow.h"
#include "tests/results/SampleJournal.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kMachines = 30;
constexpr int kQuestions = 10;

int make(const QString& folder, int attempts) {
    QDir().mkpath(folder);
    std::mt19937_64 random(42);
    std::vector<sample::Test> tests;
    for (int t = 0; t < 12; ++t) {
        QString key;
        for (int q = 0; q < kQuestions; ++q)
            key += QChar(u'1' + int(random() % 4));
        tests.push_back({QStringLiteral("Тест по теме %1").arg(t + 1),
                         QStringLiteral("tema%1.klt").arg(t + 1), sample::hex(random, 64), key});
    }
    // A school year that ended a day ago, attempts one after another on each machine.
    const std::int64_t end = QDateTime::currentSecsSinceEpoch() - 86400;
    const std::int64_t step = 300;
    std::vector<QByteArray> buffers(kMachines);
    auto flush = [&](int machine) {
        sample::append(folder,
                       QStringLiteral("pc%1-ucenik%1.jsonl").arg(machine + 1, 2, 10, QChar(u'0')),
                       buffers[size_t(machine)]);
        buffers[size_t(machine)].clear();
    };
    for (int i = 0; i < attempts; ++i) {
        const int machine = i % kMachines;
        const std::int64_t start = end - std::int64_t(attempts - i) / kMachines * step - machine;
        const QString host = QStringLiteral("pc%1").arg(machine + 1, 2, 10, QChar(u'0'));
        const sample::Attempt a = sample::makeAttempt(
            random, tests[size_t(random() % tests.size())], host,
            QStringLiteral("ucenik%1").arg(machine + 1, 2, 10, QChar(u'0')),
            QStringLiteral("Ученик %1").arg(int(random() % 600) + 1),
            QStringLiteral("%1%2").arg(5 + int(random() % 7)).arg(QChar(u'А' + int(random() % 4))),
            start, 180, 0.4 + double(random() % 60) / 100);
        for (const QByteArray& line : sample::linesOf(a))
            buffers[size_t(machine)] += line + '\n';
        if (buffers[size_t(machine)].size() > (4 << 20))
            flush(machine);
    }
    for (int m = 0; m < kMachines; ++m)
        flush(m);
    return 0;
}

std::uint64_t journalBytes(const QString& folder) {
    std::uint64_t bytes = 0;
    for (QDirIterator it(folder, {QStringLiteral("*.jsonl")}, QDir::Files); it.hasNext();)
        bytes += std::uint64_t(QFileInfo(it.next()).size());
    return bytes;
}

// The baseline: every file read in chunks of the reader's size, split into lines.
int plain(const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    std::vector<char> buffer(journal::FolderPieces::kPieceBytes);
    std::uint64_t lines = 0, sum = 0;
    QStringList names = QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    for (const QString& name : names) {
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(name)).constData(),
                              O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 1;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            const char* at = buffer.data();
            const char* end = at + got;
            while (const char* nl =
                       static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))) {
                sum += size_t(nl - at); // the line's length, so that the split is not optimised out
                ++lines;
                at = nl + 1;
            }
        }
        ::close(fd);
    }
    std::printf("%.6f\n", double(timer.nsecsElapsed()) / 1e9);
    std::fprintf(stderr, "lines: %llu (%llu bytes in them)\n", (unsigned long long)lines,
                 (unsigned long long)sum);
    return 0;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int open(const QString& folder) {
    results::TestLibrary library;
    journal::LiveJournal journal;
    results::ResultsWindow window(journal, library);
    window.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    window.tabs()->setCurrentWidget(window.attemptsPage());
    window.openFolder(folder);
    QTableView* table = window.attemptsPage()->table();
    // Filled: the rows are there and the table has painted them.
    while (table->model()->rowCount() == 0)
        QCoreApplication::processEvents();
    table->viewport()->repaint();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%.6f %ld %llu %d\n", seconds, peakKilobytes(),
                (unsigned long long)journalBytes(folder), table->model()->rowCount());
    return 0;
}

int live(const QString& folder, int times) {
    results::TestLibrary library;
    journal::LiveJournal journal;
    results::ResultsWindow window(journal, library);
    window.show();
    auto source = std::make_unique<journal::FolderSource>(folder);
    QElapsedTimer clock;
    clock.start();
    qint64 noticed = -1;
    // Connected before the journal follows the source: it runs first on each notice.
    QObject::connect(source.get(), &journal::LineSource::changed,
                     [&] { noticed = clock.nsecsElapsed(); });
    QString error;
    if (!journal.open(std::move(source), error))
        return 1;
    journal.follow();
    QAbstractItemModel* now = window.nowPage()->table()->model();
    // New attempts every run: a repeat of an earlier run's record would rightly be dropped.
    std::mt19937_64 random(std::uint64_t(QDateTime::currentMSecsSinceEpoch()));
    const sample::Test test{QStringLiteral("Тест по теме 1"), QStringLiteral("tema1.klt"),
                            QString(64, u'a'), QStringLiteral("1234123412")};
    std::vector<double> delays, fromWrite;
    for (int i = 0; i < times; ++i) {
        // Half the records go to a machine's file, half start a file of a new machine.
        const int machine = i % 2 ? i % kMachines + 1 : kMachines + 1 + i;
        const int rowsBefore = now->rowCount();
        const sample::Attempt a = sample::makeAttempt(
            random, test, QStringLiteral("pc%1").arg(machine, 2, 10, QChar(u'0')),
            QStringLiteral("ucenik%1").arg(machine, 2, 10, QChar(u'0')), QStringLiteral("Ученик"),
            {}, QDateTime::currentSecsSinceEpoch(), 180, 1, 0);
        noticed = -1;
        qint64 shown = -1;
        QMetaObject::Connection c = QObject::connect(now, &QAbstractItemModel::modelReset, [&] {
            if (shown < 0 && now->rowCount() > rowsBefore)
                shown = clock.nsecsElapsed();
        });
        const qint64 written = clock.nsecsElapsed();
        sample::append(folder,
                       QStringLiteral("pc%1-ucenik%1.jsonl").arg(machine, 2, 10, QChar(u'0')),
                       journal::toJsonLine(a.start) + '\n');
        QElapsedTimer wait;
        wait.start();
        while (shown < 0 && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QObject::disconnect(c);
        if (shown < 0 || noticed < 0) {
            std::fprintf(stderr, "record %d: %s (%llu attempts, %d rows)\n", i,
                         shown < 0 ? "never shown" : "no notice",
                         (unsigned long long)journal.store().knownAttempts(), now->rowCount());
            return 1;
        }
        delays.push_back(double(shown - noticed) / 1e6);
        fromWrite.push_back(double(shown - written) / 1e6);
    }
    std::sort(delays.begin(), delays.end());
    std::sort(fromWrite.begin(), fromWrite.end());
    // From the watcher's notice (median, worst), and from the write (median, worst), in ms.
    std::printf("%.3f %.3f %.3f %.3f\n", delays[delays.size() / 2], delays.back(),
                fromWrite[fromWrite.size() / 2], fromWrite.back());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (mode == u"--make") {
        QCoreApplication app(argc, argv);
        return make(folder, argc > 3 ? std::atoi(argv[3]) : 100000);
    }
    if (mode == u"--plain")
        return plain(folder);
    if (mode == u"--read") {
        // The reader alone, on the given number of threads (0: the machine's).
        QElapsedTimer timer;
        timer.start();
        journal::FolderSource source(folder);
        journal::JournalStore store;
        QString error;
        journal::readJournal(source, store,
                             {journal::UnfinishedLines::Wait, argc > 3 ? std::atoi(argv[3]) : 0},
                             error);
        std::printf("%.6f %ld %llu\n", double(timer.nsecsElapsed()) / 1e9, peakKilobytes(),
                    (unsigned long long)store.knownAttempts());
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (mode == u"--open")
        return open(folder);
    if (mode == u"--live")
        return live(folder, argc > 3 ? std::atoi(argv[3]) : 20);
    return 2;
}
