#pragma once
// The help window: the text of "kelto.ref", read once at start-up, shown beside the other
// windows until the learner closes it, which only hides it.

#include <QWidget>

class QPlainTextEdit;

class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;

    // Replaces the text by the help file's; run once, by the constructor.
    void FormCreate();

private:
    void fillMemo(const QString& text);
};

inline TForm5* Form5 = nullptr;

// The largest help text the window takes, in bytes of the file.
inline constexpr qint64 kMemoCapacity = 16 * 1024 * 1024;
