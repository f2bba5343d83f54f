#pragma once
// The help window: the text of "kelto.ref", read once at start-up, shown beside the other
// windows until the learner closes it, which only hides it.

#include <QWidget>

class QKeyEvent;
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

protected:
    void keyPressEvent(QKeyEvent* event) override;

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

// The largest help text the window takes, in bytes of the file: about fifteen pages. The text
// box lays a line out as a whole, and a line without a place to break costs time that grows
// with the square of its length; at this size the first show of the worst text (one line of
// letters) takes a few hundredths of a second and a text of nothing but line ends (a paragraph
// each) some twenty megabytes.
inline constexpr qint64 kMemoCapacity = 32 * 1024;
