/*
 * Declares a progress bar whose setters clamp what they are given, so a value read back can differ
 * from the one written. The step and margin limits come from the current size, so size the bar
 * before setting them.
 */
#pragma once
// TcrProgressBar: a percentage as a row of solid blocks in a sunken frame, composed off-screen
// and copied in one go. Opaque.

#include "graphics/Colors.h"

#include <QWidget>
#include <cstdint>

class QPainter;

enum TOrientation : std::uint8_t { orVertical = 0, orHorizontal = 1 };

class TcrProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(
        TOrientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(int percent READ percent WRITE setPercent NOTIFY percentChanged)
    Q_PROPERTY(platform::TColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(int borderSize READ borderSize WRITE setBorderSize NOTIFY borderSizeChanged)
public:
    explicit TcrProgressBar(QWidget* parent = nullptr);

    TOrientation orientation() const { return m_orientation; }
    void setOrientation(TOrientation orientation);
    int percent() const { return m_percent; }
    void setPercent(int percent);
    platform::TColor color() const { return m_color; }
    void setColor(platform::TColor color);
    int step() const { return m_step; }
    // Clamped to 0..width() when written; a later resize does not clamp it again.
    void setStep(int step);
    int borderSize() const { return m_borderSize; }
    // At most a third of the height and of the width: 6 for a bar of 200 by 20.
    void setBorderSize(int borderSize);

signals:
    void orientationChanged(TOrientation orientation);
    void percentChanged(int percent);
    void colorChanged(platform::TColor color);
    void stepChanged(int step);
    void borderSizeChanged(int borderSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Draws the bar into a painter whose origin is the bar's top-left corner.
    void paint(QPainter& painter) const;

    TOrientation m_orientation = orHorizontal;
    int m_percent = 0;
    platform::TColor m_color = platform::clBlack;
    // Lines per block, followed by one empty line. 1 paints every second line; 0 paints without
    // gaps, because the countdown starts below its test for zero.
    int m_step = 1;
    int m_borderSize = 1;
};
