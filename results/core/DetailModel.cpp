/*
 * Serves one attempt to a Qt table, one row per question asked. show() sets the store, the
 * attempt's number and the question texts; after that data() finds the attempt anew on each call
 * and joins its answers, key and texts for the row. Rows follow the order of asking while the
 * texts follow the test file, and the attempt's order list leads from one to the other.
 */
#include "results/core/DetailModel.h"

#include "results/core/Csv.h"

namespace results {

DetailModel::DetailModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void DetailModel::show(const journal::JournalStore* store, std::optional<std::uint32_t> attempt,
                       const TestLibrary* library) {
    // The fields change only between begin and end, so that views drop their old indexes before
    // the number of rows changes.
    beginResetModel();
    m_store = store;
    m_attempt = attempt;
    const journal::Attempt* shown = this->attempt();
    // Unlike the attempt, the texts are looked up only here, so texts that the library gains later
    // appear after another show().
    m_texts = shown && library ? library->find(store->text(shown->sha256)) : nullptr;
    endResetModel();
}

// Null stands for nothing to show: no store, no number, or a number past the store's end.
// rowCount() and data() then act as for an empty table.
const journal::Attempt* DetailModel::attempt() const {
    if (!m_store || !m_attempt || *m_attempt >= m_store->attempts().size())
        return nullptr;
    return &m_store->attempts()[*m_attempt];
}

int DetailModel::rowCount(const QModelIndex& parent) const {
    const journal::Attempt* a = attempt();
    return parent.isValid() || !a ? 0 : a->count;
}

int DetailModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

// Both numbers count from 1: question 3 with option 2 reads options[1] of texts[2]. Without the
// text, or with an option the file lacks, the bare number is shown.
QString DetailModel::option(int question, int number) const {
    if (number < 1)
        return QStringLiteral("нет ответа");
    QString text = QString::number(number);
    if (m_texts && question >= 1 && size_t(question) <= m_texts->size()) {
        const QStringList& options = (*m_texts)[size_t(question - 1)].options;
        if (number <= options.size())
            text += QStringLiteral(". ") + options[number - 1];
    }
    return text;
}

QVariant DetailModel::data(const QModelIndex& index, int role) const {
    const journal::Attempt* shown = attempt();
    if (!shown || !index.isValid() || index.row() >= shown->count)
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const int position = index.row() + 1;
    // If the first question asked was number 7 in the file, row 0 gives 7 and its text is at index
    // 6. A row past the end of the list gives 0, which matches no text.
    const int question =
        size_t(index.row()) < shown->order.size() ? shown->order[size_t(index.row())] : 0;
    const journal::StoredAnswer* answer = shown->answerAt(position);
    const std::string& key = shown->keyDigits;
    const size_t at = size_t(index.row());
    // A question without an answer still shows its right option, taken from the key. The key is
    // indexed by the place in the asking, not by the question's number: with "3142", row 2 gives
    // 4.
    const int right = answer ? answer->right : (at < key.size() ? key[at] - '0' : 0);
    switch (index.column()) {
    case Position:
        return position;
    case Question:
        return question;
    case Text:
        if (m_texts && question >= 1 && size_t(question) <= m_texts->size())
            return (*m_texts)[size_t(question - 1)].text;
        return {};
    case Chosen:
        return answer ? option(question, answer->chosen) : QStringLiteral("нет ответа");
    case Right:
        return option(question, right);
    case Correct:
        if (!answer)
            return QString();
        return answer->correct ? QStringLiteral("верно") : QStringLiteral("неверно");
    case Seconds:
        return answer ? decimalComma(answer->seconds(), 1) : QString();
    default:
        return {};
    }
}

QVariant DetailModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum, one name for each; a new column needs its name at the same
    // place.
    static const char* const names[] = {
        "№",    "Вопрос в файле", "Текст вопроса", "Ответ ученика", "Правильный ответ",
        "Итог", "Секунд"};
    return section >= 0 && section < Count ? QString::fromUtf8(names[section]) : QVariant();
}

} // namespace results
