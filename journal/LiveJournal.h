#pragma once
// A journal that is read once and then followed: its source read into a store, and whenever the
// source says something new may be there, only what is new read and added. It tells its views
// which attempts changed, so that a view updates those rows and nothing else.

#include "journal/JournalReader.h"
#include "journal/JournalStore.h"
#include "journal/LineSource.h"

#include <QObject>

#include <memory>
#include <vector>

namespace journal {

class LiveJournal : public QObject {
    Q_OBJECT
public:
    explicit LiveJournal(QObject* parent = nullptr);
    ~LiveJournal() override;

    // Reads the whole source into a new store, replacing the one before. false, with error, when
    // the source cannot be read at all; the journal is then empty.
    bool open(std::unique_ptr<LineSource> source, QString& error, const ReadOptions& options = {});
    // Follows the source from now on: updated() after each reading that changed something.
    void follow();

    const JournalStore& store() const { return *m_store; }
    LineSource* source() const { return m_source.get(); }
    // Reads what is new now; what a notification of the source does.
    void refresh();

signals:
    // A new store: every view starts over.
    void opened();
    // The attempts (numbers into store().attempts()) that changed, in increasing order; some may
    // be new, beyond the count the view knew.
    void updated(const std::vector<std::uint32_t>& touched);
    // The source could not be read on a refresh (the network folder went away).
    void failed(const QString& error);

private:
    std::unique_ptr<LineSource> m_source;
    std::unique_ptr<JournalStore> m_store;
    bool m_reading = false;
};

} // namespace journal
