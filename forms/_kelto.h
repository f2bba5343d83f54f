#pragma once
// The question window: one question of the running test under its header, the clock, the
// picture, the four options and the progress bar. Its Continue button takes and checks the
// answer; in review it leads back to the results.

#include "graphics/Colors.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QCloseEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class TcrLabel;
class TcrProgressBar;
class TopLineBevel;
namespace platform {
class TBitBtn;
class TImage;
} // namespace platform

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    TcrLabel* crLabel1;
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
    QFrame* Panel1;
    platform::TImage* Image1;
    TopLineBevel* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    TopLineBevel* Bevel2;
    TcrProgressBar* crProgressBar1;
    platform::TBitBtn* BitBtn1;
    QTimer* Timer1;

    // Fills the memo, the picture and the four captions with the question at position p. A
    // picture or an answer line that fails never leaves a piece of the previous question on
    // screen: the fallback picture (or none) and an empty caption stand in, and the failure is
    // reported once the screen is complete.
    void ShowQuestion(int p);
    // The picture of position n; a picture-format or input/output failure shows "default.bmp".
    void LoadImage(int n);

    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void Timer1Timer();
    void Button1Click();
    // Records the chosen option for position n and shows that position's review button.
    void MarkAnswer(int n);

    // Option k (1..4).
    QRadioButton* option(int k) const { return m_options[size_t(k - 1)]; }
    platform::TColor optionColor(int k) const { return m_optionColors[size_t(k - 1)]; }
    void setOptionColor(int k, platform::TColor color);
    void unmarkOption(int k);
    // The header line, which a screen reader also reads as the window's description.
    void setHeader(const QString& header);
    // The review's marks for a screen reader (and for learners who cannot tell red from green):
    // "ваш ответ" on option `given`, "правильный ответ" on option `key`; 0 marks none.
    void describeOptions(int given, int key);
    // Marks option k (1..4) as a click on it does.
    void markByKey(int k);
    // Each new question starts with the focus on its text.
    void focusQuestion();
    // Enabling a stopped timer starts a full period; enabling a running one changes nothing.
    void setTimer1Enabled(bool enabled);

signals:
    // MarkAnswer has recorded the answer at position n; its review button is to show it.
    void answerMarked(int n, bool right);
    // The verdict on the answer just taken is to be shown in the feedback dialog; the signal
    // returns once the learner has acknowledged it.
    void feedbackDue(bool right, int key);
    // The last answer has been taken: the results follow.
    void lastAnswerTaken();
    // Continue in a review: the window has hidden itself, the results are to come back.
    void reviewLeft();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QRadioButton*, 4> m_options{};
    std::array<platform::TColor, 4> m_optionColors{};
    QButtonGroup* m_optionGroup;
};

inline TForm2* Form2 = nullptr;
