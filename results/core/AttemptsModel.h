#pragma once
// The attempts table: one row per attempt with a start, filtered and sorted here rather than by
// a proxy, on the stored values themselves, so that a journal of a hundred thousand attempts
// opens, sorts and filters without a text being made for each cell. A cell's text is made only
// when the view asks for it; names come from the journal's pool, shared, not copied.

#include "journal/LiveJournal.h"
#include "results/core/AttemptFacts.h"
#include "results/core/Learners.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace results {

struct AttemptFilter {
    std::optional<std::int64_t> fromDay, toDay; // local calendar days, both included
    std::optional<journal::TextId> group;
    std::optional<TestKey> test;
    std::optional<LearnerKey> learner;
    QString name;      // a part of the learner's name or login, in any letter case
    bool none = false; // no attempt at all: a view with nothing chosen
    bool operator==(const AttemptFilter&) const = default;
};

class AttemptsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Start,
        Learner,
        Group,
        Host,
        Test,
        Right,
        Percent,
        Grade,
        Duration,
        State,
        Count
    };
    enum Role { AttemptRole = Qt::UserRole + 1 };

    explicit AttemptsModel(const journal::LiveJournal& journal, QObject* parent = nullptr);

    void setFilter(const AttemptFilter& filter);
    const AttemptFilter& filter() const { return m_filter; }
    // The moment that decides which unfinished attempts are still running.
    void setNow(std::int64_t nowUtc);

    // The attempt shown in a row, and the rows in their order.
    std::uint32_t attemptAt(int row) const { return m_rows[size_t(row)]; }
    const std::vector<std::uint32_t>& rows() const { return m_rows; }
    int rowOf(std::uint32_t attempt) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void rebuild();
    void update(const std::vector<std::uint32_t>& touched);
    bool accepts(const journal::Attempt& attempt) const;
    bool before(std::uint32_t x, std::uint32_t y) const;
    void sortRows();
    void indexRows();

    const journal::LiveJournal& m_journal;
    AttemptFilter m_filter;
    std::int64_t m_now = 0;
    int m_sortColumn = Start;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    std::vector<std::uint32_t> m_rows;
    std::vector<int> m_rowOf; // by attempt; -1 when not shown
    mutable std::vector<signed char>
        m_nameMatch; // by text: 1 matches m_filter.name, 0 not, -1 unknown
};

} // namespace results
