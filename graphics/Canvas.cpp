/*
 * Draws boxes, lines, ellipses, pies, bitmaps and text onto either a QImage or a QPainter, in
 * half-open pixel coordinates. Lines and shapes are broken down into boxes that end in fillBox,
 * which writes into the image's memory when the format allows it and otherwise goes through
 * QPainter. Each such operation must call preparePixels first, because fillBox relies on the
 * pointer, stride and size that it stores. Text bypasses this path and goes to QPainter or, for
 * measuring, to QFontMetrics.
 */
#include "graphics/Canvas.h"
#include "graphics/ShapeRows.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform {

void OffsetRect(TRect& rect, int dx, int dy) {
    rect.Left += dx;
    rect.Right += dx;
    rect.Top += dy;
    rect.Bottom += dy;
}

// A negative dx or dy can make the edges cross: 10 to 20 shrunk by 6 becomes 16 to 14, which
// fillBox takes as empty.
void InflateRect(TRect& rect, int dx, int dy) {
    rect.Left -= dx;
    rect.Right += dx;
    rect.Top -= dy;
    rect.Bottom += dy;
}

namespace {

// These three formats hold one 32-bit QRgb per pixel, which the casts of m_bits depend on.
bool isDirectFormat(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// With full alpha the same value is valid in all three direct formats, since premultiplying then
// changes nothing.
QRgb opaque(TColor color) {
    return toQColor(color).rgb() | 0xFF000000u;
}

// Sets n pixels, eight at a time where it can: a fixed count that the compiler turns into wide
// stores.
void fillPixels(QRgb* line, int n, QRgb value) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        QRgb* block = line + i;
        for (int k = 0; k < 8; ++k)
            block[k] = value;
    }
    // The rest that fills no block of eight: for n = 19, two blocks and then 3 single pixels.
    for (; i < n; ++i)
        line[i] = value;
}

} // namespace

// Only the address is kept, so the image must outlive the canvas.
TCanvas::TCanvas(QImage& image)
    : m_image(&image) {}

TCanvas::TCanvas(QPainter& painter)
    : m_painter(&painter) {}

// Runs again for each operation because bits() detaches an image that shares its data, which moves
// the pixels; a pointer kept from an earlier call could then be stale.
bool TCanvas::preparePixels() {
    m_bits = m_image && isDirectFormat(m_image->format()) ? m_image->bits() : nullptr;
    if (m_bits) {
        m_stride = m_image->bytesPerLine();
        m_width = m_image->width();
        m_height = m_image->height();
    }
    return m_bits != nullptr;
}

void TCanvas::fillBox(int x0, int y0, int x1, int y1, QRgb value) {
    if (x1 <= x0 || y1 <= y0)
        return;
    if (m_bits) {
        // Direct writes have no clipping of their own, so the box is cut to the image here. A box
        // wholly outside turns inside out, for example 120 to 130 in a width of 100 becomes 120 to
        // 100, and the second test drops it.
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_width);
        y1 = std::min(y1, m_height);
        if (x1 <= x0 || y1 <= y0)
            return;
        for (int y = y0; y < y1; ++y)
            fillPixels(reinterpret_cast<QRgb*>(m_bits + y * m_stride) + x0, x1 - x0, value);
        return;
    }
    const QRect box(x0, y0, x1 - x0, y1 - y0);
    if (m_painter) {
        m_painter->fillRect(box, QColor::fromRgb(value));
    } else if (m_image) {
        QPainter painter(m_image);
        painter.fillRect(box, QColor::fromRgb(value));
    }
}

void TCanvas::FillRect(const TRect& rect) {
    preparePixels();
    fillBox(rect.Left, rect.Top, rect.Right, rect.Bottom, opaque(Brush.Color));
}

void TCanvas::MoveTo(int x, int y) {
    m_penX = x;
    m_penY = y;
}

void TCanvas::LineTo(int x, int y) {
    const int x0 = m_penX;
    const int y0 = m_penY;
    // The position moves before any drawing, so the early returns below keep it too, and the next
    // LineTo paints the end point left out here as its start.
    m_penX = x;
    m_penY = y;
    preparePixels();
    const int width = std::max(Pen.Width, 1);
    const QRgb color = opaque(Pen.Color);
    // A wide pen paints a square of its width around each point of the line.
    const int before = (width - 1) / 2;
    const auto plot = [&](int px, int py) {
        fillBox(px - before, py - before, px - before + width, py - before + width, color);
    };
    if (y0 == y && x0 != x) { // one span, the common case of frames and bars
        // Leaves out the end point in either direction: from 2 to 5 the span is 2 up to 5 (pixels
        // 2, 3, 4), from 5 to 2 it is 3 up to 6 (pixels 3, 4, 5).
        const int from = x0 < x ? x0 : x + 1;
        const int to = x0 < x ? x : x0 + 1;
        fillBox(from - before, y - before, to - before + width - 1, y - before + width, color);
        return;
    }
    if (x0 == x && y0 != y) {
        const int from = y0 < y ? y0 : y + 1;
        const int to = y0 < y ? y : y0 + 1;
        fillBox(x - before, from - before, x - before + width, to - before + width - 1, color);
        return;
    }
    // Bresenham from the start point, stopping before the end point.
    const int dx = std::abs(x - x0);
    const int dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    int error = dx + dy;
    int px = x0;
    int py = y0;
    // A line of no length ends here at once and paints nothing.
    while (px != x || py != y) {
        plot(px, py);
        // Both tests use the error from before this step, so one step can move diagonally. From
        // (0, 0) to (3, 1) the error starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            px += sx;
        }
        if (twice <= dx) {
            error += dx;
            py += sy;
        }
    }
}

void TCanvas::drawShape(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                        bool whole) {
    // Corners may come in any order; sorted, they give the half-open box that pieRows is called
    // with.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x2 == x1 || y2 == y1)
        return;
    preparePixels();
    const ShapeRows rows = pieRows(x1, y1, x2, y2, x3, y3, x4, y4, whole, std::max(Pen.Width, 1));
    const bool fill = Brush.Style == bsSolid;
    const QRgb brush = opaque(Brush.Color);
    const QRgb pen = opaque(Pen.Color);
    for (std::size_t i = 0; i < rows.inside.size(); ++i) {
        const int y = rows.top + int(i);
        // A clear brush skips only the inside; the rim is painted either way.
        if (fill)
            for (int r = 0; r < rows.inner[i].size(); ++r)
                fillBox(rows.inner[i][r].from, y, rows.inner[i][r].to, y + 1, brush);
        for (int r = 0; r < rows.rim[i].size(); ++r)
            fillBox(rows.rim[i][r].from, y, rows.rim[i][r].to, y + 1, pen);
    }
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    drawShape(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    drawShape(x1, y1, x2, y2, x3, y3, x4, y4, false);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    const QImage& source = bitmap.image();
    if (m_painter) {
        m_painter->drawImage(QPoint(x, y), source);
        return;
    }
    if (!m_image)
        return;
    // RGB32 pixels carry 0xFF in the top byte, so they can be copied unchanged into any of the
    // direct formats.
    if (preparePixels() && source.format() == QImage::Format_RGB32) {
        const int x0 = std::max(x, 0);
        const int x1 = std::min(x + source.width(), m_image->width());
        const int y0 = std::max(y, 0);
        const int y1 = std::min(y + source.height(), m_image->height());
        for (int row = y0; row < y1; ++row) {
            const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(row - y));
            auto* to = reinterpret_cast<QRgb*>(m_bits + row * m_stride);
            std::copy(from + (x0 - x), from + (x1 - x), to + x0);
        }
        return;
    }
    QPainter painter(m_image);
    // Replaces the target's pixels instead of blending with them, as the direct copy does.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(x, y), source);
}

int TCanvas::drawQtText(const TRect& rect, int qtFlags, const QString& text) {
    const QRect box(rect.Left, rect.Top, rect.width(), rect.height());
    QRect drawn;
    const auto paint = [&](QPainter& painter) {
        painter.save();
        painter.setFont(Font);
        painter.setPen(toQColor(FontColor));
        painter.setBackgroundMode(Qt::TransparentMode);
        if (Brush.Style == bsSolid) {
            // Measured after setFont, as the extent depends on the font. Only the part of the
            // text's extent within the rectangle gets the background, not the whole rectangle.
            const QRect ink = painter.boundingRect(box, qtFlags, text) & box;
            painter.fillRect(ink, toQColor(Brush.Color));
        }
        painter.drawText(box, qtFlags, text, &drawn);
        painter.restore();
    };
    if (m_painter) {
        paint(*m_painter);
    } else if (m_image) {
        QPainter painter(m_image);
        paint(painter);
    }
    // Without a surface nothing is painted and this is 0.
    return drawn.height();
}

int DrawText(TCanvas& canvas, const QString& text, TRect& rect, unsigned format) {
    int flags = Qt::AlignTop;
    // Centre wins when both DT_CENTER and DT_RIGHT are given; DT_LEFT is 0 and so is simply the
    // absence of both.
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;

    // Measuring needs only the font, so it works on a canvas without a surface and draws nothing.
    if (format & DT_CALCRECT) {
        const QFontMetrics metrics(canvas.Font);
        // Without word breaks the text takes the width it needs; with them it wraps at the
        // rectangle's width.
        const int width = (format & DT_WORDBREAK) ? std::max(rect.width(), 1) : 1 << 20;
        // Only the size of the result is used, so the text is measured from the left edge;
        // centred, it would lie about half a million pixels to the right in the wide box.
        const int leftFlags = (flags & ~(Qt::AlignHCenter | Qt::AlignRight)) | Qt::AlignLeft;
        const QRect measured = metrics.boundingRect(QRect(0, 0, width, 1 << 20), leftFlags, text);
        rect.Right = rect.Left + measured.width();
        rect.Bottom = rect.Top + measured.height();
        return measured.height();
    }
    return canvas.drawQtText(rect, flags, text);
}

// Negative sizes count as 0. The canvas points at this object's own image, which a copied TBitmap
// would not follow.
TBitmap::TBitmap(int width, int height)
    : m_image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32)
    , m_canvas(m_image) {
    // A new QImage has uninitialised pixels, so they are set before anyone can draw the bitmap.
    m_image.fill(Qt::white);
}

} // namespace platform
