#pragma once
// TCanvas: drawing with the pixel rules of the classic Windows graphics interface, over a QImage
// (pixels written directly) or over a QPainter (a widget's surface). A rectangle or an ellipse
// leaves out its right and bottom edge, a line leaves out its end point; shapes are aliased.
// Text goes through QPainter with the antialiasing that its font asks for.

#include "graphics/Colors.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

class QPainter;

namespace platform {

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

void OffsetRect(TRect& rect, int dx, int dy);
// Grows the rectangle by dx on the left and right and dy on the top and bottom (shrinks it when
// negative).
void InflateRect(TRect& rect, int dx, int dy);

enum TBrushStyle : std::uint8_t { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// Format flags of DrawText.
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;

class TBitmap;

class TCanvas {
public:
    // A canvas without a surface: it measures text and draws nothing.
    TCanvas() = default;
    // Draws straight into the image's pixels (text through a QPainter opened for the call).
    explicit TCanvas(QImage& image);
    // Draws through the painter, whose state it leaves as it found it.
    explicit TCanvas(QPainter& painter);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    QFont Font;
    TColor FontColor = clWindowText;

    // Fills the rectangle with the brush, whatever the brush style.
    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    // Draws with the pen from the current position up to, not including, (x, y).
    void LineTo(int x, int y);
    int penX() const { return m_penX; }
    int penY() const { return m_penY; }
    // The ellipse inscribed in the box from (x1, y1) up to, not including, (x2, y2): inside
    // painted with the brush, rim with the pen (Pen.Width pixels thick, inward).
    void Ellipse(int x1, int y1, int x2, int y2);
    // The part of that ellipse counterclockwise on the screen from the ray through (x3, y3) to the
    // ray through (x4, y4), both from the centre; the whole ellipse when the rays coincide.
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // Copies the bitmap with its top-left corner at (x, y).
    void Draw(int x, int y, const TBitmap& bitmap);

private:
    friend int DrawText(TCanvas& canvas, const QString& text, TRect& rect, unsigned format);
    int drawQtText(const TRect& rect, int qtFlags, const QString& text);
    void fillBox(int x0, int y0, int x1, int y1, QRgb value);
    void drawShape(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool whole);
    // Looks up the image's pixels for the operation about to run; false when they cannot be
    // written directly (no image, or an image of another format).
    bool preparePixels();

    QImage* m_image = nullptr;
    QPainter* m_painter = nullptr;
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    int m_penX = 0;
    int m_penY = 0;
};

// Draws text (or with DT_CALCRECT measures it, setting rect's Right and Bottom) in the canvas's
// Font and FontColor. The text starts at the rectangle's top. "&x" underlines x and "&&" shows
// "&" unless DT_NOPREFIX is given. The background stays as it is when the brush is bsClear.
// Returns the height of the text.
int DrawText(TCanvas& canvas, const QString& text, TRect& rect, unsigned format);

// An off-screen bitmap with a canvas of its own.
class TBitmap {
public:
    TBitmap(int width, int height);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    TCanvas& canvas() { return m_canvas; }
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
    TCanvas m_canvas;
};

} // namespace platform
