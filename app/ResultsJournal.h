#pragma once
// The results for the teacher: the run of a test's events as the journal's records, from the
// settings of this start. Off unless a setting names a journal folder; then nothing of this
// exists and nothing is written anywhere.

#include "app/CommandLine.h"
#include "forms/RunEvents.h"
#include "platform/Settings.h"

#include <QString>

#include <memory>
#include <optional>

namespace journal {
class Journal;
}

class ResultsJournal : public RunEvents {
public:
    // The journal that the settings ask for, or none. Its threads start at once and send what
    // the spool holds from earlier runs before anything new.
    static std::unique_ptr<ResultsJournal> open(const platform::Settings& settings);
    ~ResultsJournal() override;

    void started(const RunStart& start) override;
    void answered(const RunAnswer& answer) override;
    void finished(const RunFinish& finish) override;

    // Ends the journal at the program's exit: at most 2 s, the rest stays in the spool.
    void close();
    journal::Journal& journal() { return *m_journal; }

private:
    explicit ResultsJournal(std::unique_ptr<journal::Journal> journal);

    std::unique_ptr<journal::Journal> m_journal;
    QString m_host;
    QString m_user;
    QString m_attempt; // the running attempt's id
};

// At start-up, once in the test folder: the journal of this start, when the settings keep one,
// given to the run of a test with the name question when the settings ask for it.
std::unique_ptr<ResultsJournal> keepResults(const StartRequest& request);

// The settings of this start: the command line's options, then the places in their order, with
// the folder of tests.
platform::Settings startSettings(const StartRequest& request, const QString& testFolder);

// kelto --journal-status: prints the status on standard output (bad input on standard error)
// and returns the exit status; nothing when the request is not for it.
std::optional<int> printJournalStatus(const StartRequest& request);
