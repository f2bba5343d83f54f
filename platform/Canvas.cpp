/*
 * Draws boxes, lines, ellipses, pie slices, pictures and text on an image or on a painter lent by
 * the caller. Lines and shapes end in fillBox, which writes the pixels of a 32-bit image itself
 * and leaves other targets to QPainter. Ellipse goes through Pie, which builds a byte mask, has
 * markRim turn its border into pen pixels and passes it to drawRegion. Pen, brush and font are
 * read at the moment of drawing, so they must be set before the call, and LineTo starts where the
 * last MoveTo or LineTo ended.
 */
#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {

void OffsetRect(TRect& rect, int dx, int dy) {
    rect.Left += dx;
    rect.Right += dx;
    rect.Top += dy;
    rect.Bottom += dy;
}

// Each side moves outwards, so the width grows by twice dx: Left 10 and Right 20 with dx = 3
// become 7 and 23. Negative distances shrink the rectangle.
void InflateRect(TRect& rect, int dx, int dy) {
    rect.Left -= dx;
    rect.Right += dx;
    rect.Top -= dy;
    rect.Bottom += dy;
}

namespace {

// Mask values of a shape's pixels.
constexpr std::uint8_t Outside = 0;
constexpr std::uint8_t Inside = 1;
constexpr std::uint8_t Rim = 2;

// A pixel of these formats is one 32-bit QRgb, which the casts of scan lines in fillBox and Draw
// depend on.
bool isDirectFormat(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// With alpha at 255 the premultiplied and the plain value of a colour are the same, so one value
// suits all three direct formats.
QRgb opaque(TColor color) {
    return toQColor(color).rgb() | 0xFF000000u;
}

// Marks as Rim the pixels of the shape that lie within `width` steps of its outside, a step
// going to a pixel that shares an edge, everything beyond the box being outside: `width` rounds
// of peeling off the pixels that touch the outside.
void markRim(std::vector<std::uint8_t>& mask, int w, int h, int width) {
    std::vector<std::uint8_t> alive(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        alive[i] = mask[i] != Outside;
    // Each round reads alive and clears pixels only in next; with a single array, a pixel peeled
    // now would expose its neighbour in the same round. A full 5 by 5 box keeps 9 inner pixels
    // after one round and 1 after two.
    std::vector<std::uint8_t> next = alive;
    for (int pass = 0; pass < width; ++pass) {
        for (int y = 0; y < h; ++y) {
            const std::size_t row = std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                const std::size_t i = row + x;
                if (!alive[i])
                    continue;
                // The tests for the box's border come first, because they keep the neighbour
                // indexes that follow inside the mask.
                const bool edge = x == 0 || x == w - 1 || y == 0 || y == h - 1 || !alive[i - 1] ||
                                  !alive[i + 1] || !alive[i - w] || !alive[i + w];
                if (edge) {
                    mask[i] = Rim;
                    next[i] = 0;
                }
            }
        }
        alive = next;
    }
}

} // namespace

// Only the address is kept, so the image, or the painter below, must outlive the canvas.
TCanvas::TCanvas(QImage& image)
    : m_image(&image) {}

TCanvas::TCanvas(QPainter& painter)
    : m_painter(&painter) {}

bool TCanvas::writesPixels() const {
    return m_image && isDirectFormat(m_image->format());
}

// The box is half-open: column x1 and row y1 are not painted, and an empty or reversed box paints
// nothing. The direct path must clip to the image itself, since it writes to memory without
// QPainter's clipping.
void TCanvas::fillBox(int x0, int y0, int x1, int y1, TColor color) {
    if (x1 <= x0 || y1 <= y0)
        return;
    if (writesPixels()) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_image->width());
        y1 = std::min(y1, m_image->height());
        if (x1 <= x0 || y1 <= y0)
            return;
        const QRgb value = opaque(color);
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_image->scanLine(y));
            std::fill(line + x0, line + x1, value);
        }
        return;
    }
    const QRect box(x0, y0, x1 - x0, y1 - y0);
    if (m_painter) {
        m_painter->fillRect(box, toQColor(color));
    } else if (m_image) {
        QPainter painter(m_image);
        painter.fillRect(box, toQColor(color));
    }
}

void TCanvas::fillSpan(int x0, int x1, int y, TColor color) {
    fillBox(x0, y, x1, y + 1, color);
}

void TCanvas::FillRect(const TRect& rect) {
    fillBox(rect.Left, rect.Top, rect.Right, rect.Bottom, Brush.Color);
}

void TCanvas::MoveTo(int x, int y) {
    m_penX = x;
    m_penY = y;
}

// The end point is not painted but becomes the pen position, so joined lines do not paint their
// corners twice with a pen of width 1. A line to the current position paints nothing.
void TCanvas::LineTo(int x, int y) {
    const int x0 = m_penX;
    const int y0 = m_penY;
    m_penX = x;
    m_penY = y;
    const int width = std::max(Pen.Width, 1);
    // A wide pen paints a square of its width around each point of the line.
    const int before = (width - 1) / 2;
    const auto plot = [&](int px, int py) {
        fillBox(px - before, py - before, px - before + width, py - before + width, Pen.Color);
    };
    if (y0 == y && x0 != x) { // one span, the common case of frames and bars
        // The span is half-open and leaves out the end point in either direction: from 2 to 5 it
        // covers 2, 3 and 4, from 5 to 2 it covers 3, 4 and 5.
        const int from = x0 < x ? x0 : x + 1;
        const int to = x0 < x ? x : x0 + 1;
        // The last painted point is to - 1, hence the - 1 at the right side. Points 2 to 4 with
        // width 3 give the columns 1 to 5, the same as a square around each point.
        fillBox(from - before, y - before, to - before + width - 1, y - before + width, Pen.Color);
        return;
    }
    if (x0 == x && y0 != y) {
        const int from = y0 < y ? y0 : y + 1;
        const int to = y0 < y ? y : y0 + 1;
        fillBox(x - before, from - before, x - before + width, to - before + width - 1, Pen.Color);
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
    while (px != x || py != y) {
        plot(px, py);
        // Both tests use the error from before this step, so x and y can move together. From (0,0)
        // to (3,1) the error starts at 2 and the points are (0,0), (1,0) and (2,1).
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

// Paints the mask row by row, joining equal neighbours into one span. Outside pixels keep what was
// there, and so do Inside ones unless the brush is solid.
void TCanvas::drawRegion(int left, int top, int width, int height, const std::uint8_t* mask) {
    const bool fill = Brush.Style == bsSolid;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = mask + std::size_t(y) * width;
        int x = 0;
        while (x < width) {
            const std::uint8_t kind = row[x];
            int end = x + 1;
            while (end < width && row[end] == kind)
                ++end;
            if (kind == Rim)
                fillSpan(left + x, left + end, top + y, Pen.Color);
            else if (kind == Inside && fill)
                fillSpan(left + x, left + end, top + y, Brush.Color);
            x = end;
        }
    }
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    // Pie with coinciding rays is the whole ellipse.
    Pie(x1, y1, x2, y2, x2, y1, x2, y1);
}

// The slice runs counterclockwise from the ray through (x3, y3) to the ray through (x4, y4), both
// from the box's centre. The box's corners may come in any order.
void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const int w = x2 - x1;
    const int h = y2 - y1;
    if (w <= 0 || h <= 0)
        return;

    // Coordinates doubled around the centre, so that pixel centres and the box's centre are
    // whole numbers; y grows upwards, so that counterclockwise on the screen is the positive
    // turn.
    const std::int64_t sumX = std::int64_t(x1) + x2;
    const std::int64_t sumY = std::int64_t(y1) + y2;
    const std::int64_t startX = 2 * std::int64_t(x3) - sumX;
    const std::int64_t startY = sumY - 2 * std::int64_t(y3);
    const std::int64_t endX = 2 * std::int64_t(x4) - sumX;
    const std::int64_t endY = sumY - 2 * std::int64_t(y4);
    const std::int64_t turn = startX * endY - startY * endX;
    const std::int64_t along = startX * endX + startY * endY;
    // Rays of one direction give the whole ellipse, and so does a ray point on the centre, which
    // has no direction.
    const bool whole =
        (turn == 0 && along >= 0) || (startX == 0 && startY == 0) || (endX == 0 && endY == 0);

    const std::int64_t ww = std::int64_t(w) * w;
    const std::int64_t hh = std::int64_t(h) * h;
    // In doubled coordinates the half-axes are w and h, so a pixel is inside when vx² * hh + vy² *
    // ww is at most ww * hh. For a 4 by 4 box the limit is 256: in the top row vy is 3, so vx = 1
    // gives 160 and is in, while vx = 3 gives 288 and is out.
    const std::int64_t limit = ww * hh;

    std::vector<std::uint8_t> mask(std::size_t(w) * h, Outside);
    for (int y = 0; y < h; ++y) {
        const std::int64_t vy = sumY - 2 * std::int64_t(y1 + y) - 1;
        const std::int64_t rowPart = vy * vy * ww;
        if (rowPart > limit)
            continue;
        std::uint8_t* row = mask.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const std::int64_t vx = 2 * std::int64_t(x1 + x) + 1 - sumX;
            if (vx * vx * hh + rowPart > limit)
                continue;
            if (!whole) {
                const bool afterStart = startX * vy - startY * vx >= 0;
                const bool beforeEnd = vx * endY - vy * endX >= 0;
                // A positive turn is a slice under half a circle, which lies past the start and
                // before the end; a larger slice needs only one of the two. With the start to the
                // right and the end straight up, only the upper right quarter passes.
                const bool in = turn > 0   ? afterStart && beforeEnd
                                : turn < 0 ? afterStart || beforeEnd
                                           : afterStart; // a half
                if (!in)
                    continue;
            }
            row[x] = Inside;
        }
    }
    // The rim is taken from the finished slice, so it follows the straight cuts as well as the arc
    // and never grows out of the box.
    markRim(mask, w, h, std::max(Pen.Width, 1));
    drawRegion(x1, y1, w, h, mask.data());
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    const QImage& source = bitmap.image();
    if (m_painter) {
        m_painter->drawImage(QPoint(x, y), source);
        return;
    }
    if (!m_image)
        return;
    if (writesPixels() && source.format() == QImage::Format_RGB32) {
        const int x0 = std::max(x, 0);
        const int x1 = std::min(x + source.width(), m_image->width());
        const int y0 = std::max(y, 0);
        const int y1 = std::min(y + source.height(), m_image->height());
        for (int row = y0; row < y1; ++row) {
            // Subtracting x and y turns target positions into source ones: at x = -3 the copy
            // starts at source column 3 and target column 0.
            const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(row - y));
            auto* to = reinterpret_cast<QRgb*>(m_image->scanLine(row));
            std::copy(from + (x0 - x), from + (x1 - x), to + x0);
        }
        return;
    }
    QPainter painter(m_image);
    // Source mode replaces the target's pixels, alpha included, instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(x, y), source);
}

int TCanvas::drawQtText(const TRect& rect, int qtFlags, const QString& text) {
    const QRect box(rect.Left, rect.Top, rect.width(), rect.height());
    QRect drawn;
    const auto paint = [&](QPainter& painter) {
        // The painter may be the caller's, so its font, pen and background mode are put back
        // afterwards.
        painter.save();
        painter.setFont(Font);
        painter.setPen(toQColor(FontColor));
        painter.setBackgroundMode(Qt::TransparentMode);
        if (Brush.Style == bsSolid) {
            // Only the area the text takes is filled, cut to the rectangle, and before the text so
            // as not to cover it.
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
    return drawn.height();
}

int DrawText(TCanvas& canvas, const QString& text, TRect& rect, unsigned format) {
    int flags = Qt::AlignTop;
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

    // Measuring draws nothing: it moves only Right and Bottom, and Left and Top stay as the
    // origin.
    if (format & DT_CALCRECT) {
        const QFontMetrics metrics(canvas.Font);
        // Without word breaks the text takes the width it needs; with them it wraps at the
        // rectangle's width.
        const int width = (format & DT_WORDBREAK) ? std::max(rect.width(), 1) : 1 << 20;
        const int leftFlags = (flags & ~(Qt::AlignHCenter | Qt::AlignRight)) | Qt::AlignLeft;
        const QRect measured = metrics.boundingRect(QRect(0, 0, width, 1 << 20), leftFlags, text);
        rect.Right = rect.Left + measured.width();
        rect.Bottom = rect.Top + measured.height();
        return measured.height();
    }
    return canvas.drawQtText(rect, flags, text);
}

// The canvas points at this object's own m_image. Negative sizes count as zero.
TBitmap::TBitmap(int width, int height)
    : m_image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32)
    , m_canvas(m_image) {
    m_image.fill(Qt::white);
}

} // namespace platform
