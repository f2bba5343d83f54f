#pragma once
// TcrLabel: a label that draws its caption with a drop shadow, or raised or recessed. It paints
// over its parent's surface; a write that changes nothing repaints nothing.

#include "graphics/Canvas.h"
#include "graphics/Colors.h"

#include <QFont>
#include <QWidget>
#include <cstdint>

class QPainter;

enum TTextStyle : std::uint8_t { tsRaised = 0, tsRecessed = 1, tsShadow = 2 };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TcrLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    Q_PROPERTY(QFont labelFont READ labelFont WRITE setLabelFont NOTIFY labelFontChanged)
    Q_PROPERTY(platform::TColor fontColor READ fontColor WRITE setFontColor NOTIFY fontColorChanged)
    Q_PROPERTY(platform::TColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(TAlignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize NOTIFY autoSizeChanged)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent NOTIFY transparentChanged)
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap NOTIFY wordWrapChanged)
    Q_PROPERTY(
        bool showAccelChar READ showAccelChar WRITE setShowAccelChar NOTIFY showAccelCharChanged)
    Q_PROPERTY(platform::TColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY
                   shadowColorChanged)
    Q_PROPERTY(int shadowDepth READ shadowDepth WRITE setShadowDepth NOTIFY shadowDepthChanged)
    Q_PROPERTY(TTextStyle textStyle READ textStyle WRITE setTextStyle NOTIFY textStyleChanged)
public:
    explicit TcrLabel(QWidget* parent = nullptr);

    // From the plain label.
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QFont labelFont() const { return m_font; }
    void setLabelFont(const QFont& font);
    platform::TColor fontColor() const { return m_fontColor; }
    void setFontColor(platform::TColor color);
    platform::TColor color() const { return m_color; }
    void setColor(platform::TColor color);
    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wordWrap);
    bool showAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool show);

    // Its own.
    platform::TColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(platform::TColor color);
    int shadowDepth() const { return m_shadowDepth; }
    void setShadowDepth(int depth);
    TTextStyle textStyle() const { return m_textStyle; }
    void setTextStyle(TTextStyle style);

    // The caption as the learner sees it: with the accelerator prefix taken out while
    // showAccelChar is on. A screen reader reads this.
    QString displayedText() const;

signals:
    void captionChanged(const QString& caption);
    void labelFontChanged(const QFont& font);
    void fontColorChanged(platform::TColor color);
    void colorChanged(platform::TColor color);
    void alignmentChanged(TAlignment alignment);
    void autoSizeChanged(bool autoSize);
    void transparentChanged(bool transparent);
    void wordWrapChanged(bool wordWrap);
    void showAccelCharChanged(bool show);
    void shadowColorChanged(platform::TColor color);
    void shadowDepthChanged(int depth);
    void textStyleChanged(TTextStyle style);

protected:
    // Draws the caption in the current look inside rect: the extra copies first, moved, then the
    // main copy on top.
    void DrawStyledText(platform::TCanvas& canvas, platform::TRect rect, unsigned flags) const;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Draws the label into a painter whose origin is the label's top-left corner.
    void paint(QPainter& painter) const;
    void adjustBounds();

    QString m_caption;
    QFont m_font;
    platform::TColor m_fontColor = platform::clWindowText;
    platform::TColor m_color = platform::clBtnFace;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_autoSize = true;
    bool m_transparent = false;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
    TTextStyle m_textStyle = tsRecessed;
    platform::TColor m_shadowColor = platform::clBtnShadow;
    int m_shadowDepth = 2;
};
