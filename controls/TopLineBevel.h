#pragma once
// A separator that draws only its top edge as a sunken line (a dark row over a light one),
// whatever its height; the windows' separators are 9 pixels high and show just this line.

#include <QWidget>

class TopLineBevel : public QWidget {
    Q_OBJECT
public:
    explicit TopLineBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
