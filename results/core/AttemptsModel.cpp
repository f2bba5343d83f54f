/*
 * Presents journal attempts to Qt views as a filtered, sorted table. m_rows holds attempt numbers
 * in display order and m_rowOf is its inverse, so the two must change together. rebuild filters
 * from scratch, sortRows orders the result and indexRows renews the inverse; update handles live
 * records by refreshing shown rows and inserting new ones. data reads the store when a cell is
 * asked for, so the rows themselves hold only numbers.
 */
#include "results/core/AttemptsModel.h"

#include "results/core/MomentOrder.h"

#include <QDateTime>

#include <algorithm>

namespace results {

// The journal is held by reference and must outlive the model. The closing rebuild needs no reset
// signals, as no view can be attached during construction.
AttemptsModel::AttemptsModel(const journal::LiveJournal& journal, QObject* parent)
    : QAbstractTableModel(parent)
    , m_journal(journal)
    , m_now(QDateTime::currentSecsSinceEpoch()) {
    connect(&journal, &journal::LiveJournal::opened, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&journal, &journal::LiveJournal::updated, this, &AttemptsModel::update);
    rebuild();
}

void AttemptsModel::setFilter(const AttemptFilter& filter) {
    if (m_filter == filter)
        return;
    m_filter = filter;
    beginResetModel();
    rebuild();
    endResetModel();
}

void AttemptsModel::setNow(std::int64_t nowUtc) {
    if (m_now == nowUtc)
        return;
    m_now = nowUtc;
    // Time affects just the State column, so no other cells are announced. With no rows the last
    // index would be row -1, hence the check.
    if (!m_rows.empty())
        emit dataChanged(index(0, State), index(int(m_rows.size()) - 1, State));
}

int AttemptsModel::rowOf(std::uint32_t attempt) const {
    return attempt < m_rowOf.size() ? m_rowOf[attempt] : -1;
}

bool AttemptsModel::accepts(const journal::Attempt& a) const {
    if (!a.hasStart || m_filter.none)
        return false;
    const AttemptFilter& f = m_filter;
    if (f.fromDay || f.toDay) {
        const std::int64_t day = journal::localDay(a.start);
        if ((f.fromDay && day < *f.fromDay) || (f.toDay && day > *f.toDay))
            return false;
    }
    if (f.group && a.group != *f.group)
        return false;
    if (f.test && !(testOf(a) == *f.test))
        return false;
    if (f.learner && !(learnerOf(a) == *f.learner))
        return false;
    if (!f.name.isEmpty()) {
        const auto& store = m_journal.store();
        // The verdict on a text is cached by its id, since attempts can share a name. Live records
        // can add texts, so the cache grows here, with -1 for those not yet looked at.
        if (m_nameMatch.size() < store.strings().size())
            m_nameMatch.resize(store.strings().size(), -1);
        auto matches = [&](journal::TextId id) {
            signed char& known = m_nameMatch[id];
            if (known < 0)
                known = store.text(id).contains(f.name, Qt::CaseInsensitive) ? 1 : 0;
            return known == 1;
        };
        if (!matches(a.learner) && !matches(a.user))
            return false;
    }
    return true;
}

void AttemptsModel::rebuild() {
    // Verdicts belong to the former name filter and the former journal's ids, so they cannot be
    // kept.
    m_nameMatch.clear();
    m_rows.clear();
    const auto& attempts = m_journal.store().attempts();
    if (m_filter == AttemptFilter{}) {
        // Every started attempt: known from the moments alone.
        const auto& moments = m_journal.store().startMoments();
        m_rows.reserve(moments.size());
        for (std::uint32_t i = 0; i < moments.size(); ++i)
            if (moments[i] != journal::JournalStore::kNoStart)
                m_rows.push_back(i);
    } else {
        for (std::uint32_t i = 0; i < attempts.size() && !m_filter.none; ++i)
            if (accepts(attempts[i]))
                m_rows.push_back(i);
    }
    sortRows();
}

// A strict total order: equal column values fall back to the start time, then to the attempt
// number, so distinct attempts never tie. update relies on it to find the one place for a new row.
bool AttemptsModel::before(std::uint32_t x, std::uint32_t y) const {
    const auto& store = m_journal.store();
    const journal::Attempt& a = store.attempts()[x];
    const journal::Attempt& b = store.attempts()[y];
    auto byText = [&](journal::TextId p, journal::TextId q) {
        return p == q ? 0 : QString::compare(store.text(p), store.text(q), Qt::CaseInsensitive);
    };
    int c = 0;
    switch (m_sortColumn) {
    case Learner:
        c = QString::compare(learnerName(store, a), learnerName(store, b), Qt::CaseInsensitive);
        break;
    case Group:
        c = byText(a.group, b.group);
        break;
    case Host:
        c = byText(a.host, b.host);
        break;
    case Test:
        c = byText(a.title, b.title);
        break;
    case Right:
        c = rightCount(a) - rightCount(b);
        break;
    case Percent:
        // An unfinished attempt counts as -1, which puts it below a finished one with 0.
        c = (a.finished ? a.percent : -1) - (b.finished ? b.percent : -1);
        break;
    case Grade:
        c = (a.finished ? a.grade : -1) - (b.finished ? b.grade : -1);
        break;
    case Duration:
        c = (a.finished ? int(a.clockSeconds) : -1) - (b.finished ? int(b.clockSeconds) : -1);
        break;
    case State:
        c = int(stateOf(a, m_now)) - int(stateOf(b, m_now));
        break;
    // Start has no case of its own: c stays 0 and the start time below decides.
    default:
        break;
    }
    if (c == 0 && a.start.utcSeconds != b.start.utcSeconds)
        c = a.start.utcSeconds < b.start.utcSeconds ? -1 : 1;
    if (c == 0)
        c = x < y ? -1 : (x > y ? 1 : 0);
    // The direction is applied last, so descending reverses the tie-breaks as well, just as the
    // reversal in sortRows does.
    return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

void AttemptsModel::sortRows() {
    if (m_sortColumn == Start) {
        // The order a journal opens in: sorted on the moments alone, one array in the cache.
        const auto& moments = m_journal.store().startMoments();
        std::vector<MomentItem> keys;
        keys.reserve(m_rows.size());
        for (const std::uint32_t row : m_rows)
            keys.emplace_back(moments[row], row);
        sortByMoment(keys);
        // Newest first is the same order backwards, ties included.
        if (m_sortOrder != Qt::AscendingOrder)
            std::reverse(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i)
            m_rows[i] = keys[i].second;
    } else {
        std::sort(m_rows.begin(), m_rows.end(),
                  [this](std::uint32_t x, std::uint32_t y) { return before(x, y); });
    }
    indexRows();
}

void AttemptsModel::indexRows() {
    // Cleared for all attempts first, so that those filtered out read as -1 and not as an old row.
    m_rowOf.assign(m_journal.store().attempts().size(), -1);
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rowOf[m_rows[row]] = int(row);
}

void AttemptsModel::sort(int column, Qt::SortOrder order) {
    // Qt uses -1 for no sort column; the present order is then kept.
    if (column < 0 || column >= Count)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes name rows, which are about to move. The attempt behind each is noted
    // before sorting and looked up in m_rowOf afterwards, so a selection stays on its attempt: one
    // at row 0 that sorts to row 7 gets an index at row 7. The list is read after
    // layoutAboutToBeChanged, because views may still create such indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> attempts;
    for (const QModelIndex& i : before)
        attempts.push_back(m_rows[size_t(i.row())]);
    sortRows();
    QModelIndexList after;
    for (size_t k = 0; k < size_t(before.size()); ++k)
        after << index(m_rowOf[attempts[k]], before[int(k)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void AttemptsModel::update(const std::vector<std::uint32_t>& touched) {
    const auto& attempts = m_journal.store().attempts();
    // Attempts added since the last rebuild have no place in m_rowOf yet and would be read past
    // its end.
    if (m_rowOf.size() < attempts.size())
        m_rowOf.resize(attempts.size(), -1);
    for (const std::uint32_t attempt : touched) {
        const int row = m_rowOf[attempt];
        if (row >= 0) {
            emit dataChanged(index(row, 0), index(row, Count - 1));
            continue;
        }
        if (!accepts(attempts[attempt]))
            continue;
        // A new attempt goes where the order puts it.
        const auto at =
            std::upper_bound(m_rows.begin(), m_rows.end(), attempt,
                             [this](std::uint32_t x, std::uint32_t y) { return before(x, y); });
        // The row number is taken before the insertion, because beginInsertRows must announce it
        // first and the insertion makes the iterator invalid.
        const int place = int(at - m_rows.begin());
        beginInsertRows({}, place, place);
        m_rows.insert(at, attempt);
        // Rows from the new one on have shifted by one: an insertion at 2 among 5 rows renumbers
        // rows 2 to 5.
        for (size_t r = size_t(place); r < m_rows.size(); ++r)
            m_rowOf[m_rows[r]] = int(r);
        endInsertRows();
    }
}

int AttemptsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AttemptsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant AttemptsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const std::uint32_t number = m_rows[size_t(index.row())];
    if (role == AttemptRole)
        return QVariant::fromValue(number);
    const auto& store = m_journal.store();
    const journal::Attempt& a = store.attempts()[number];
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        return c == Right || c == Percent || c == Grade || c == Duration
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case Start:
        return journal::localDate(a.start) + u' ' + journal::localClock(a.start);
    case Learner:
        return learnerName(store, a);
    case Group:
        return store.text(a.group);
    case Host:
        return store.text(a.host);
    case Test:
        return store.text(a.title);
    case Right:
        return QStringLiteral("%1 из %2").arg(rightCount(a)).arg(a.count);
    // An empty value and not 0, so that an unfinished attempt is not shown as a result of zero.
    case Percent:
        return a.finished ? QVariant(int(a.percent)) : QVariant();
    case Grade:
        return a.finished ? QVariant(int(a.grade)) : QVariant();
    case Duration:
        return a.finished ? clockText(a.clockSeconds) : QString();
    case State:
        return stateText(stateOf(a, m_now));
    default:
        return {};
    }
}

QVariant AttemptsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The names follow the order of Column, so a new column needs its name at the same place.
    static const char* const names[] = {"Начало",      "Ученик",     "Класс",   "Компьютер",
                                        "Тест",        "Правильных", "Процент", "Оценка",
                                        "Время теста", "Состояние"};
    return section >= 0 && section < Count ? QString::fromUtf8(names[section]) : QVariant();
}

} // namespace results
