#pragma once
// The results window: percentages, time, grade, pie chart and the review row.

#include <QWidget>

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};

inline TForm3* Form3 = nullptr;
