#pragma once
// The analysis of one test as a table, one row per question of the file: answers, right, the
// share right, how many chose each option, the mean time, the discrimination index, and
// «проверьте ключ» where the key looks wrong.

#include "results/core/Analysis.h"
#include "results/core/TestLibrary.h"

#include <QAbstractTableModel>

namespace results {

class QuestionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Question,
        Text,
        Answers,
        Right,
        Share,
        Chose1,
        Chose2,
        Chose3,
        Chose4,
        Seconds,
        Discrimination,
        Key,
        Count
    };

    explicit QuestionsModel(QObject* parent = nullptr);
    void show(const TestAnalysis& analysis, const std::vector<QuestionText>* texts);
    const TestAnalysis& analysis() const { return m_analysis; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TestAnalysis m_analysis;
    const std::vector<QuestionText>* m_texts = nullptr;
};

} // namespace results
