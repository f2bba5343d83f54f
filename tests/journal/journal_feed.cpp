// A program of the journal for the tests that need many real processes: it keeps the results of
// made-up attempts as the learner's program does (the settings of a test folder, the spool, the
// destinations), so that tests can start thirty at once or kill one at any moment.
//
//   journal_feed TESTFOLDER ATTEMPTS [QUESTIONS] [--hold]
//
// Each attempt is a start, QUESTIONS answers (3 unless given) and a finish. After each record
// is in the spool it prints "spooled N" (N records so far); at the end it waits up to 20 s for
// the destinations and prints "delivered" or "waiting", then ends as the program does (2 s at
// most). With --hold it prints "holding" instead and waits to be killed.

#include "journal/Destinations.h"
#include "journal/Identity.h"
#include "journal/Journal.h"
#include "journal/Spool.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    const bool hold = args.contains(QStringLiteral("--hold"));
    const int attempts = args[1].toInt();
    const int questions = args.size() > 2 && !args[2].startsWith(u'-') ? args[2].toInt() : 3;
    const platform::Settings settings = platform::Settings::load(args[0]);
    journal::Journal journal(journal::defaultSpoolFolder(), journal::makeDestinations(settings));
    journal.setRetryDelay(200ms);
    int spooled = 0;
    const auto add = [&](const journal::Record& record) {
        journal.add(record);
        if (!journal.waitSpooled(20s))
            std::exit(3);
        std::printf("spooled %d\n", ++spooled);
        std::fflush(stdout);
    };
    for (int a = 0; a < attempts; ++a) {
        const QString attempt = journal::newAttemptId();
        journal::StartRecord start;
        start.attempt = attempt;
        start.time = journal::rfc3339Now();
        start.host = journal::hostName();
        start.user = journal::loginName();
        start.learner = QStringLiteral("Ученик %1").arg(a + 1);
        start.group = QStringLiteral("7Б");
        start.file = QStringLiteral("test.klt");
        start.title = QStringLiteral("Проба");
        start.sha256 = QString(64, u'0');
        start.count = questions;
        for (int p = 1; p <= questions; ++p) {
            start.order.push_back(p);
            start.key += QString::number(1 + p % 4);
        }
        add(start);
        for (int p = 1; p <= questions; ++p)
            add(journal::AnswerRecord{attempt, journal::rfc3339Now(), p, p, 1, 1 + p % 4,
                                      1 + p % 4 == 1, 0.5 * p});
        add(journal::FinishRecord{attempt, journal::rfc3339Now(), 1, 33, 2,
                                  QStringLiteral("00:00:07")});
    }
    if (hold) {
        std::puts("holding");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(1h);
    }
    std::puts(journal.waitDelivered(20s) && journal.states().front().waiting == 0 ? "delivered"
                                                                                  : "waiting");
    std::fflush(stdout);
    journal.close(journal::Journal::kExitLimit);
    return 0;
}
