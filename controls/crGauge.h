#pragma once
// TcrGauge: a percentage as a pie, a sector clockwise from twelve o'clock over a disc, ringed
// in black. Only the pie kind without text is drawn.

#include "graphics/Colors.h"

#include <QPoint>
#include <QWidget>
#include <cstdint>

class QPainter;

enum TGaugeKind : std::uint8_t { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
enum class TGaugeBorderStyle { bsNone, bsSingle };

class TcrGauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TGaugeKind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(bool showText READ showText WRITE setShowText NOTIFY showTextChanged)
    Q_PROPERTY(TGaugeBorderStyle borderStyle READ borderStyle WRITE setBorderStyle NOTIFY
                   borderStyleChanged)
    Q_PROPERTY(platform::TColor foreColor READ foreColor WRITE setForeColor NOTIFY foreColorChanged)
    Q_PROPERTY(platform::TColor backColor READ backColor WRITE setBackColor NOTIFY backColorChanged)
    Q_PROPERTY(platform::TColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue NOTIFY minValueChanged)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue NOTIFY maxValueChanged)
    Q_PROPERTY(int progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int progressPercent READ progressPercent NOTIFY progressPercentChanged)
public:
    explicit TcrGauge(QWidget* parent = nullptr);

    TGaugeKind kind() const { return m_kind; }
    void setKind(TGaugeKind kind);
    bool showText() const { return m_showText; }
    void setShowText(bool show);
    TGaugeBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TGaugeBorderStyle style);
    platform::TColor foreColor() const { return m_foreColor; }
    void setForeColor(platform::TColor color);
    platform::TColor backColor() const { return m_backColor; }
    void setBackColor(platform::TColor color);
    // The control's own colour, the parent's (clBtnFace) unless set.
    platform::TColor color() const { return m_color; }
    void setColor(platform::TColor color);
    int minValue() const { return m_minValue; }
    void setMinValue(int value);
    int maxValue() const { return m_maxValue; }
    void setMaxValue(int value);
    int progress() const { return m_progress; }
    void setProgress(int value);
    int progressPercent() const;

    // The pie's start point for a percentage: where the sector's leading radius meets the rim of
    // an ellipse with half-sizes mx and my, in whole pixels.
    static QPoint pieStartPoint(int percent, int mx, int my);

signals:
    void kindChanged(TGaugeKind kind);
    void showTextChanged(bool show);
    void borderStyleChanged(TGaugeBorderStyle style);
    void foreColorChanged(platform::TColor color);
    void backColorChanged(platform::TColor color);
    void colorChanged(platform::TColor color);
    void minValueChanged(int value);
    void maxValueChanged(int value);
    void progressChanged(int value);
    void progressPercentChanged(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the gauge into a painter whose origin is the gauge's top-left corner.
    void paint(QPainter& painter) const;
    void announcePercent(int before);

    TGaugeKind m_kind = gkHorizontalBar;
    bool m_showText = true;
    TGaugeBorderStyle m_borderStyle = TGaugeBorderStyle::bsSingle;
    platform::TColor m_foreColor = platform::clBlack;
    platform::TColor m_backColor = platform::clWhite;
    platform::TColor m_color = platform::clBtnFace;
    int m_minValue = 0;
    int m_maxValue = 100;
    int m_progress = 0;
};
