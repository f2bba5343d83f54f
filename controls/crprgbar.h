#pragma once
// TcrProgressBar: a percentage as a row of solid blocks in a sunken frame, composed off-screen
// and copied in one go. Opaque.

#include "platform/Colors.h"

#include <QWidget>
#include <cstdint>

class QPainter;

enum TOrientation : std::uint8_t { orVertical = 0, orHorizontal = 1 };

class TcrProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TcrProgressBar(QWidget* parent = nullptr);

    TOrientation orientation() const { return m_orientation; }
    void setOrientation(TOrientation orientation);
    int percent() const { return m_percent; }
    void setPercent(int percent);
    platform::TColor color() const { return m_color; }
    void setColor(platform::TColor color);
    int step() const { return m_step; }
    void setStep(int step);
    int borderSize() const { return m_borderSize; }
    void setBorderSize(int borderSize);

    // Draws the bar into a painter whose origin is the bar's top-left corner.
    void paintBar(QPainter& painter);
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TOrientation m_orientation = orHorizontal;
    int m_percent = 0;
    platform::TColor m_color = platform::clBlack;
    int m_step = 1;
    int m_borderSize = 1;
    int m_paintCount = 0;
};
