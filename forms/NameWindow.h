#pragma once
// «Представьтесь»: the learner's name and class, asked once per run of the program before its
// first test when the results are kept for the teacher. «Продолжить» stays disabled until the
// name holds 1 to 100 characters (spaces around it do not count); «Отмена» goes back to the
// menu without a test. Enter presses «Продолжить», Escape «Отмена».

#include <QDialog>

class QLabel;
class QLineEdit;
class TopLineBevel;
namespace platform {
class TBitBtn;
}

class NameWindow : public QDialog {
    Q_OBJECT
public:
    explicit NameWindow(QWidget* parent = nullptr);

    QLabel* NameLabel;
    QLineEdit* NameEdit;
    QLabel* GroupLabel;
    QLineEdit* GroupEdit;
    TopLineBevel* Bevel1;
    platform::TBitBtn* ContinueButton;
    platform::TBitBtn* CancelButton;

    // What was typed, trimmed.
    QString learner() const;
    QString group() const;

    static constexpr int kMaxNameLength = 100;

private:
    void updateContinue();
};
