#pragma once
// Pictures drawn before their questions, so that a question with a metafile is on the screen as
// soon as one with a bitmap: the next question's picture while the learner reads the current
// one, the first question's once a test is selected in the menu. A drawing stays with the
// metafile client, unseen, until its question loads the same picture (Picture.h,
// loadPictureAhead); one that turns out not to be needed is dropped, its helper killed.

#include <QObject>
#include <QTimer>

#include <string>

class QEvent;
class TForm1;

// The picture of position p of the running test, a moment from now: once the question before
// it is on the screen, not while it is being painted. After the last position none, and what
// was drawn ahead is dropped; a test that has moved on meanwhile draws nothing.
void drawPictureAheadSoon(int p);

// The picture of the first question that starting the test file entry (the menu's name bytes
// for it) would show, with the generator as it stands. The file is read and parsed here on its
// own, the test's state untouched; a file that would not start, a large one, or a start that
// takes its order from the clock draws nothing.
void drawFirstPictureAhead(const std::string& entry);

// Drops what was drawn ahead, or is to be soon.
void dropPicturesAhead();

// While the menu is shown, a moment after its selection has settled (or the menu has come
// back), the first picture of the selected test is drawn ahead; from the start of a program
// that keeps a metafile helper ready, once it does. Whatever is still drawn ahead when this
// goes is dropped.
class FirstPictureAhead : public QObject {
public:
    explicit FirstPictureAhead(TForm1* menu, QObject* parent = nullptr);
    ~FirstPictureAhead() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw();

    TForm1* m_menu;
    QTimer m_settled;
};
