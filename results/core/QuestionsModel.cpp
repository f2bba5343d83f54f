/*
 * Turns a copied TestAnalysis into rows for a Qt view, with the wording of each question looked up
 * by its number. show() swaps both inputs inside a model reset, so views drop their old indexes
 * before rowCount() and data() answer from the new ones. No cell is cached: its value is formatted
 * when a view asks for it.
 */
#include "results/core/QuestionsModel.h"

#include "results/core/Csv.h"

namespace results {

QuestionsModel::QuestionsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void QuestionsModel::show(const TestAnalysis& analysis, const std::vector<QuestionText>* texts) {
    beginResetModel();
    m_analysis = analysis;
    // Only the pointer is kept. TestLibrary::scan() clears the map that find() points into, so
    // after a rescan show() must run again before a view reads the Text column.
    m_texts = texts;
    endResetModel();
}

int QuestionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_analysis.questions.size());
}

int QuestionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant QuestionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_analysis.questions.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const QuestionStats& q = m_analysis.questions[size_t(index.row())];
    switch (index.column()) {
    case Question:
        return q.question;
    case Text:
        // Question numbers start at 1 and the vector at 0: question 3 reads element 2. A number
        // outside the file, or no texts, leaves the cell blank.
        if (m_texts && q.question >= 1 && size_t(q.question) <= m_texts->size())
            return (*m_texts)[size_t(q.question - 1)].text;
        return {};
    case Answers:
        return q.answers;
    case Right:
        return q.right;
    case Share:
        return decimalComma(q.shareRight(), 2);
    case Chose1:
    case Chose2:
    case Chose3:
    case Chose4:
        // Options are indexed from 1: Chose3 is column 7 and Chose1 is 5, so 7 - 5 + 1 reads
        // chosen[3].
        return q.chosen[size_t(index.column() - Chose1 + 1)];
    case Seconds:
        return decimalComma(q.meanSeconds, 1);
    case Discrimination:
        return q.discrimination ? decimalComma(*q.discrimination, 2) : QString();
    case Key:
        return q.checkKey ? QStringLiteral("проверьте ключ") : QString();
    default:
        return {};
    }
}

QVariant QuestionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Same order as Column; a new column needs its heading at the same place.
    static const char* const names[] = {
        "Вопрос",    "Текст",     "Ответов",   "Правильных",       "Доля правильных", "Выбрали 1",
        "Выбрали 2", "Выбрали 3", "Выбрали 4", "Среднее время, с", "Различение",      "Ключ"};
    return section >= 0 && section < Count ? QString::fromUtf8(names[section]) : QVariant();
}

} // namespace results
