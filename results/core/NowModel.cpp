/*
 * Keeps a table of the attempts under way or just over, driven by the journal's signals and by the
 * clock. m_recent holds the candidate attempts and m_rows the ones chosen from them by
 * currentRows(). Opening a journal collects the candidates afresh, an update adds to them and a
 * new moment drops the expired ones; each then has the rows chosen again. Cells are read from the
 * store when a view asks, so only attempt numbers are kept here.
 */
#include "results/core/NowModel.h"

#include "results/core/AttemptFacts.h"

#include <QDateTime>

#include <algorithm>
#include <map>

namespace results {

NowModel::NowModel(const journal::LiveJournal& journal, QObject* parent)
    : QAbstractTableModel(parent)
    , m_journal(journal)
    , m_now(QDateTime::currentSecsSinceEpoch()) {
    connect(&journal, &journal::LiveJournal::opened, this, &NowModel::reopen);
    connect(&journal, &journal::LiveJournal::updated, this, &NowModel::update);
    // The signals tell only of what happens from now on; this call takes in what the journal
    // already holds.
    reopen();
}

void NowModel::reopen() {
    // Attempt numbers belong to the store's former content and may mean other attempts after an
    // opening, so none are carried over.
    m_recent.clear();
    const auto& attempts = m_journal.store().attempts();
    for (std::uint32_t i = 0; i < attempts.size(); ++i)
        if (attempts[i].hasStart && attempts[i].start.utcSeconds >= m_now - kNowWindowSeconds)
            m_recent.push_back(i);
    // Resets even if the numbers come out the same as before, since they may now stand for
    // different attempts.
    beginResetModel();
    m_rows = currentRows();
    endResetModel();
}

// Meant to move forward: an attempt dropped here does not come back if the moment is later set
// back, unless the journal touches it or is opened again.
void NowModel::setNow(std::int64_t nowUtc) {
    if (m_now == nowUtc)
        return;
    m_now = nowUtc;
    const auto& attempts = m_journal.store().attempts();
    std::erase_if(m_recent, [&](std::uint32_t i) {
        return attempts[i].start.utcSeconds < m_now - kNowWindowSeconds;
    });
    rebuild();
}

void NowModel::update(const std::vector<std::uint32_t>& touched) {
    // Takes in touched attempts without looking at their start, since currentRows() leaves out
    // those without one or too old. The search keeps a number from being added twice.
    for (const std::uint32_t i : touched)
        if (std::find(m_recent.begin(), m_recent.end(), i) == m_recent.end())
            m_recent.push_back(i);
    rebuild();
}

std::vector<std::uint32_t> NowModel::currentRows() const {
    const auto& store = m_journal.store();
    const auto& attempts = store.attempts();
    // The latest attempt of each computer and login.
    std::map<std::pair<journal::TextId, journal::TextId>, std::uint32_t> latest;
    for (const std::uint32_t i : m_recent) {
        const journal::Attempt& a = attempts[i];
        if (!a.hasStart || a.start.utcSeconds < m_now - kNowWindowSeconds)
            continue;
        auto [it, added] = latest.try_emplace({a.host, a.user}, i);
        // The later start wins: of attempts at 9:00 and 9:40 on the same computer and login, the
        // second is shown. With equal starts the one further on in m_recent is taken.
        if (!added && attempts[it->second].start.utcSeconds <= a.start.utcSeconds)
            it->second = i;
    }
    std::vector<std::uint32_t> rows;
    for (const auto& [machine, i] : latest)
        rows.push_back(i);
    std::sort(rows.begin(), rows.end(), [&](std::uint32_t x, std::uint32_t y) {
        const auto& a = attempts[x];
        const auto& b = attempts[y];
        const int c = QString::compare(store.text(a.host), store.text(b.host), Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return QString::compare(store.text(a.user), store.text(b.user), Qt::CaseInsensitive) < 0;
    });
    return rows;
}

void NowModel::rebuild() {
    std::vector<std::uint32_t> rows = currentRows();
    // The same attempts in the same rows may still have new answers or a new time, so the cells
    // are announced as changed. A reset on every tick would cost the views their selection.
    if (rows == m_rows) {
        // An empty table has no last row to make an index of.
        if (!m_rows.empty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, Count - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int NowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant NowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const auto& store = m_journal.store();
    const journal::Attempt& a = store.attempts()[m_rows[size_t(index.row())]];
    const AttemptState state = stateOf(a, m_now);
    switch (index.column()) {
    case Host:
        return store.text(a.host);
    case User:
        return store.text(a.user);
    case Learner:
        return store.text(a.learner);
    case Group:
        return store.text(a.group);
    case Test:
        return store.text(a.title);
    case Question: {
        // The question on the screen: the one after the last answered.
        const int reached =
            a.finished ? a.count : std::min<int>(int(a.answers.size()) + 1, a.count);
        // With 7 of 20 answered this reads 8 из 20. With all 20 answered but no finish recorded,
        // the minimum holds it at 20.
        return QStringLiteral("%1 из %2").arg(reached).arg(a.count);
    }
    case Right:
        return rightCount(a);
    case Time:
        if (state == AttemptState::Finished)
            return clockText(a.clockSeconds);
        // The time of a running attempt grows with m_now; an interrupted one stops at its last
        // record. Started at 9:00 and last heard of at 9:12, it stays at 12 minutes however late
        // it is.
        return clockText((state == AttemptState::Running ? m_now : a.lastUtc) - a.start.utcSeconds);
    case State:
        if (state == AttemptState::Finished)
            return QStringLiteral("оценка %1").arg(a.grade);
        return state == AttemptState::Running ? QStringLiteral("идёт") : QStringLiteral("прервано");
    default:
        return {};
    }
}

QVariant NowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum, which indexes this list.
    static const char* const names[] = {"Компьютер", "Пользователь", "Ученик", "Класс",    "Тест",
                                        "Вопрос",    "Правильных",   "Время",  "Состояние"};
    return section >= 0 && section < Count ? QString::fromUtf8(names[section]) : QVariant();
}

} // namespace results
