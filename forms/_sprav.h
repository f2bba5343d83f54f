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

    // Replaces the text by the help file's; run once, by the constructor. When start-up has
    // read the file ahead (readHelpAhead), the text read then is shown and the file is not read
    // again.
    void FormCreate();
    // The help file's text; throws the error that the window reports.
    static QString readHelpText();

private:
    void fillMemo(const QString& text);
};

inline TForm5* Form5 = nullptr;

// Reads the help file now, before the window exists, and reports its error at once: start-up
// reads it before any window is shown, so that its error box comes before the menu, and creates
// the window later. The next TForm5 takes what was read (an empty text after a failure).
void readHelpAhead();
// Forgets a text read ahead that no window took (a start-up ended before the help window).
void forgetHelpReadAhead();

// The largest help text the window takes, in bytes of the file.
inline constexpr qint64 kMemoCapacity = 16 * 1024 * 1024;
