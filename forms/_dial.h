#pragma once
// The answer-feedback dialog, shown modally after each answer: two shadowed verdict lines and
// "Ok". While it is up the question window's clock stands still.

#include "graphics/Colors.h"

#include <QDialog>

class QKeyEvent;
class TcrLabel;
class TopLineBevel;
namespace platform {
class TBitBtn;
}

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    TcrLabel* crLabel1;
    TcrLabel* crLabel2;
    TopLineBevel* Bevel1;
    platform::TBitBtn* BitBtn1;

    // Both lines take the same font and shadow colours.
    void setVerdict(platform::TColor font, platform::TColor shadow, const QString& first,
                    const QString& second);

    void FormShow();
    void BitBtn1Click();

signals:
    // Emitted by FormShow, each time the dialog comes up: the clock is to stand still.
    void opened();
    // Emitted by BitBtn1Click once the dialog is hidden: the clock is to run again.
    void acknowledged();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

inline TForm4* Form4 = nullptr;
