/*
 * Builds the status text in two passes: first the spools of the given destinations, then those
 * found in the folder that no destination claimed and that still hold records. describeSpool()
 * writes one entry and also adds its count to the report's total, so a spool passed to it twice
 * would be counted twice.
 */
#include "journal/Status.h"

#include "journal/Spool.h"

#include <set>

namespace journal {
namespace {

void describeSpool(const Spool& spool, const QString& destination, StatusReport& report) {
    const int waiting = spool.waiting();
    const SpoolStatus status = spool.status();
    report.waiting += waiting;
    QString& out = report.text;
    out += QStringLiteral("Журнал: %1\n").arg(destination);
    out += QStringLiteral("  ждут отправки: %1\n").arg(waiting);
    // A sendingSince can be left behind by a program that ended in the middle. Its lock went with
    // it, so sendingNow() tells a sending still under way from one cut short.
    if (!status.sendingSince.isEmpty())
        out += spool.sendingNow()
                   ? QStringLiteral("  отправка идёт с %1 и ещё не закончилась: место назначения "
                                    "не отвечает\n")
                         .arg(status.sendingSince)
                   : QStringLiteral("  отправка, начатая %1, не закончилась: место назначения не "
                                    "ответило до конца работы программы\n")
                         .arg(status.sendingSince);
    if (!status.lastError.isEmpty())
        out +=
            QStringLiteral("  последняя ошибка (%1): %2\n").arg(status.errorTime, status.lastError);
    else if (status.sendingSince.isEmpty())
        out += QStringLiteral("  последняя ошибка: нет\n");
}

} // namespace

StatusReport journalStatus(const QString& spoolFolder,
                           const std::vector<std::unique_ptr<Destination>>& destinations) {
    StatusReport report;
    std::set<QString> named;
    if (destinations.empty())
        report.text += QStringLiteral(
            "Журнал выключен: настройки [journal] folder и [journal] server не заданы.\n");
    for (const auto& destination : destinations) {
        named.insert(destination->spoolName());
        describeSpool(Spool(spoolFolder, destination->spoolName()), destination->describe(),
                      report);
    }
    // Records left for a destination that today's settings no longer name.
    for (const QString& name : Spool::namesIn(spoolFolder)) {
        if (named.count(name))
            continue;
        const Spool spool(spoolFolder, name);
        if (spool.waiting() == 0)
            continue;
        // The status file keeps the description that the settings can no longer give; without it
        // the spool's name stands in.
        const QString destination = spool.status().destination;
        describeSpool(spool,
                      (destination.isEmpty() ? name : destination) +
                          QStringLiteral(" (в нынешних настройках не задан)"),
                      report);
    }
    return report;
}

} // namespace journal
