/*
 * Turns the events of a test run into journal records and hands them to the journal, which exists
 * only when the settings yield at least one destination. The attempt id made at the start of a run
 * is shared state that ties its answers and its finish together, so the start event has to come
 * first. The status report reads the same settings and spool folder but builds no journal and ends
 * with an exit status.
 */
#include "app/ResultsJournal.h"

#include "forms/TestRun.h"
#include "journal/Destinations.h"
#include "journal/Identity.h"
#include "journal/Journal.h"
#include "journal/Spool.h"
#include "journal/Status.h"

#include <QDir>
#include <QFile>

#include <cstdio>

std::unique_ptr<ResultsJournal> ResultsJournal::open(const platform::Settings& settings) {
    auto destinations = journal::makeDestinations(settings);
    // A null result means that results are off; callers test the pointer instead of getting a
    // journal with nowhere to send.
    if (destinations.empty())
        return nullptr;
    // Written with new because the constructor is private and std::make_unique could not call it.
    return std::unique_ptr<ResultsJournal>(new ResultsJournal(std::make_unique<journal::Journal>(
        journal::defaultSpoolFolder(), std::move(destinations))));
}

// Host and login name are read once and copied into the start record of each attempt.
ResultsJournal::ResultsJournal(std::unique_ptr<journal::Journal> journal)
    : m_journal(std::move(journal))
    , m_host(journal::hostName())
    , m_user(journal::loginName()) {}

ResultsJournal::~ResultsJournal() {
    close();
}

// The destructor calls this too, and m_journal is not reset, so after an explicit call
// Journal::close() is reached a second time.
void ResultsJournal::close() {
    if (m_journal)
        m_journal->close(journal::Journal::kExitLimit);
}

void ResultsJournal::started(const RunStart& start) {
    // Replaces the previous id: from here on answers and the finish belong to the new attempt.
    m_attempt = journal::newAttemptId();
    journal::StartRecord record;
    record.attempt = m_attempt;
    record.time = journal::rfc3339Now();
    record.host = m_host;
    record.user = m_user;
    record.learner = start.learner;
    record.group = start.group;
    record.file = start.file;
    record.title = start.title;
    record.sha256 = QString::fromLatin1(start.sha256);
    // Taken from the order itself, so the count and the list in a record cannot disagree.
    record.count = int(start.order.size());
    record.order = start.order;
    // Joined without a separator: 2, 1, 3 becomes "213". A character matches a question only while
    // each number has a single digit.
    for (const int right : start.key)
        record.key += QString::number(right);
    m_journal->add(record);
}

void ResultsJournal::answered(const RunAnswer& answer) {
    journal::AnswerRecord record;
    record.attempt = m_attempt;
    record.time = journal::rfc3339Now();
    record.position = answer.position;
    record.question = answer.question;
    record.chosen = answer.chosen;
    record.right = answer.right;
    record.correct = answer.correct;
    record.seconds = answer.seconds;
    m_journal->add(record);
}

// The attempt id is not cleared here; it stays until the next start replaces it.
void ResultsJournal::finished(const RunFinish& finish) {
    journal::FinishRecord record;
    record.attempt = m_attempt;
    record.time = journal::rfc3339Now();
    record.correct = finish.correct;
    record.percent = finish.percent;
    record.grade = finish.grade;
    record.clock = finish.clock;
    m_journal->add(record);
}

std::unique_ptr<ResultsJournal> keepResults(const StartRequest& request) {
    // Reads the settings of the current folder, so the change to the folder of tests must come
    // first. The caller owns the returned journal and has to keep it while tests can run, as the
    // run gets only a plain pointer.
    const platform::Settings settings = startSettings(request, QDir::currentPath());
    std::unique_ptr<ResultsJournal> results = ResultsJournal::open(settings);
    // A name that is kept nowhere is not asked for.
    TestRun::setStartupEvents(results.get(), results && settings.flag(journal::kAskNameKey, false));
    return results;
}

platform::Settings startSettings(const StartRequest& request, const QString& testFolder) {
    QMap<QString, QString> options;
    // Empty values are passed on as well, since they are how --no-journal overrides the files.
    // Values may be paths, so their bytes are decoded as file names.
    for (const auto& [key, value] : request.settings)
        options.insert(QString::fromStdString(key),
                       QFile::decodeName(QByteArray::fromStdString(value)));
    return platform::Settings::load(testFolder, options);
}

std::optional<int> printJournalStatus(const StartRequest& request) {
    // Help and version win over --journal-status too; nullopt leaves them to the caller's next
    // step.
    if (!request.journalStatus || !request.print.empty())
        return std::nullopt;
    if (!request.error.empty()) {
        std::fprintf(stderr, "kelto: %s\n", request.error.c_str());
        return kBadInputStatus;
    }
    // Not started: the folder of tests is the one named, or the working folder.
    const QString folder = request.givesPlace()
                               ? QFile::decodeName(QByteArray::fromStdString(request.folder))
                               : QDir::currentPath();
    const auto destinations = journal::makeDestinations(startSettings(request, folder));
    const journal::StatusReport report =
        journal::journalStatus(journal::defaultSpoolFolder(), destinations);
    std::fputs(report.text.toLocal8Bit().constData(), stdout);
    // The count is reduced to yes or no: three waiting records give 1, not 3.
    return report.waiting == 0 ? 0 : 1;
}
