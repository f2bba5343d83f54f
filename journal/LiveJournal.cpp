/*
 * Keeps one source and the store read from it, first by a whole reading in open(), then by small
 * ones that the source's changed() sets off once follow() has connected it. Views hear of the
 * results through signals.
 */
#include "journal/LiveJournal.h"

namespace journal {

LiveJournal::LiveJournal(QObject* parent)
    : QObject(parent)
    , m_store(std::make_unique<JournalStore>()) {}

LiveJournal::~LiveJournal() = default;

bool LiveJournal::open(std::unique_ptr<LineSource> source, QString& error,
                       const ReadOptions& options) {
    m_source = std::move(source);
    m_store = std::make_unique<JournalStore>();
    // A failed reading may leave part of the journal in the store, hence the fresh one below.
    // References taken from store() before open() are dead by the time opened() is emitted.
    const bool ok = readJournal(*m_source, *m_store, options, error);
    if (!ok)
        m_store = std::make_unique<JournalStore>();
    emit opened();
    return ok;
}

void LiveJournal::follow() {
    if (!m_source)
        return;
    // Connected before watch(), so that a change signalled at once is heard; a second follow()
    // adds no second connection.
    connect(m_source.get(), &LineSource::changed, this, &LiveJournal::refresh,
            Qt::UniqueConnection);
    m_source->watch();
}

void LiveJournal::refresh() {
    // A refresh that comes in during a reading returns at once, so the store is never filled by
    // two nested readings.
    if (!m_source || m_reading)
        return;
    m_reading = true;
    std::vector<std::uint32_t> touched;
    QString error;
    // A refresh reads a few lines: on this thread, without starting workers.
    const bool ok =
        readJournal(*m_source, *m_store, ReadOptions{UnfinishedLines::Wait, 1}, error, &touched);
    m_reading = false;
    if (!ok)
        emit failed(error);
    if (!touched.empty())
        emit updated(touched);
}

} // namespace journal
