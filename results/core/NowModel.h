#pragma once
// «Сейчас»: who is at which question during the lesson. One row per computer and login with an
// attempt started in the last two hours (its latest such attempt): the question reached, the
// right answers so far, the time so far, and the grade once finished or «прервано» once no
// record came for half an hour.

#include "journal/LiveJournal.h"

#include <QAbstractTableModel>

#include <vector>

namespace results {

inline constexpr std::int64_t kNowWindowSeconds = 2 * 60 * 60;

class NowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Host, User, Learner, Group, Test, Question, Right, Time, State, Count };

    explicit NowModel(const journal::LiveJournal& journal, QObject* parent = nullptr);

    // The moment the rows are for; the window moves it on every second.
    void setNow(std::int64_t nowUtc);
    std::uint32_t attemptAt(int row) const { return m_rows[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void reopen();
    void update(const std::vector<std::uint32_t>& touched);
    void rebuild();
    std::vector<std::uint32_t> currentRows() const;

    const journal::LiveJournal& m_journal;
    std::int64_t m_now = 0;
    // Attempts started in the window, the only ones that a row can show.
    std::vector<std::uint32_t> m_recent;
    std::vector<std::uint32_t> m_rows;
};

} // namespace results
