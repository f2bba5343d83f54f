#pragma once
// One attempt question by question, in the order they were asked: the learner's option and the
// right one, whether it was right, the seconds; with the question's text and options when the
// teacher's folder holds the test file with the attempt's SHA-256.

#include "journal/JournalStore.h"
#include "results/core/TestLibrary.h"

#include <QAbstractTableModel>

#include <optional>

namespace results {

class DetailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Position, Question, Text, Chosen, Right, Correct, Seconds, Count };

    explicit DetailModel(QObject* parent = nullptr);

    // Shows an attempt (a number into store->attempts(); none when empty); the store and the
    // library must outlive the showing. It is looked up on every use: the store may grow.
    void show(const journal::JournalStore* store, std::optional<std::uint32_t> attempt,
              const TestLibrary* library);
    // Whether the question texts were found.
    bool hasTexts() const { return m_texts != nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString option(int question, int option) const;

    const journal::JournalStore* m_store = nullptr;
    const journal::Attempt* attempt() const;

    std::optional<std::uint32_t> m_attempt;
    const std::vector<QuestionText>* m_texts = nullptr;
};

} // namespace results
