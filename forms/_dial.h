#pragma once
// The answer-feedback dialog, shown modally after each answer.

#include <QDialog>

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};

inline TForm4* Form4 = nullptr;
