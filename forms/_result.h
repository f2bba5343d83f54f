#pragma once
// The results window: the right and wrong shares, the time spent, the grade with its pie
// chart, and one review button per question position. It is left only through its buttons.

#include <QWidget>
#include <array>

class QCloseEvent;
class TcrGauge;
class TcrLabel;
class TopLineBevel;
namespace platform {
class TBitBtn;
}

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    TcrLabel* crLabel1;
    TcrLabel* crLabel2;
    TcrLabel* crLabel5;
    TopLineBevel* Bevel1;
    TcrLabel* crLabel6;
    TcrLabel* crLabel3;
    TcrLabel* crLabel4;
    TcrGauge* crGauge1;
    TopLineBevel* Bevel2;
    platform::TBitBtn* BitBtn1;
    platform::TBitBtn* BitBtn2;
    platform::TBitBtn* BitBtn3;
    platform::TBitBtn* BitBtn4;
    platform::TBitBtn* BitBtn5;
    platform::TBitBtn* BitBtn6;
    platform::TBitBtn* BitBtn7;
    platform::TBitBtn* BitBtn8;
    platform::TBitBtn* BitBtn9;
    platform::TBitBtn* BitBtn10;
    platform::TBitBtn* BitBtn11;

    // The review button of position n (1..10): BitBtn2 for 1 up to BitBtn11 for 10.
    platform::TBitBtn* reviewButton(int n) const { return m_review[size_t(n - 1)]; }
    // Every test start: all ten hidden, the cross look, no caption.
    void resetReviewRow();
    // The answer at position n has been recorded (MarkAnswer): its button shows, with the check
    // mark when it was right, the cross otherwise, and no caption.
    void markReviewButton(int n, bool right);
    // A button without a caption still tells a screen reader what it opens.
    void describeReviewButton(int n, bool right);

    // The results of the finished test (ShowResults): the two shares, the time spent as the
    // clock showed it, the gauge and the grade.
    void fillResults(const QString& timeText);

    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    // "Вернуться в меню": empties the question store and shows the topic menu.
    void Button1Click();

signals:
    // A review button: position n is to be shown for review (ShowReviewQuestion).
    void reviewRequested(int n);
    // "Вернуться в меню": the window has hidden itself, the menu is to come up.
    void menuRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::array<platform::TBitBtn*, 10> m_review{};
};

inline TForm3* Form3 = nullptr;
