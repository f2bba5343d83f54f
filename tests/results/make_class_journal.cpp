// Writes the class journal of ClassJournal.h, for the desktop test and the screenshots:
// make_class_journal JOURNAL_FOLDER TESTS_FOLDER [NOW]

#include "tests/results/ClassJournal.h"

#include <QCoreApplication>
#include <QDateTime>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QDir().mkpath(args[1]);
    QDir().mkpath(args[2]);
    const std::int64_t now =
        args.size() > 3 ? args[3].toLongLong() : QDateTime::currentSecsSinceEpoch();
    sample::writeClassJournal(args[1], args[2], now);
    return 0;
}
