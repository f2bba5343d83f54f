#pragma once
// An image box that stretches its picture over its whole area, proportions not kept.

#include <QImage>
#include <QWidget>

namespace platform {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture); // an empty image clears the box

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

} // namespace platform
