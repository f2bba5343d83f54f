/*
 * Turns a brush or a bitmap into a function that gives the premultiplied colour of one image
 * pixel. Gradients, textures and bitmaps take the pixel's centre back through the inverse
 * transform and look the colour up there. A gradient folds its position to 0..1 with spread and
 * indexes a table built once by shades; a texture wraps into its tile. Hatches and plain colours
 * go by the image pixel's own coordinates. The returned functions hold copies of what they need,
 * so the brush or bitmap may go away first.
 */
#include "metafile/EmfPlusFills.h"

#include <QGradient>

#include <array>
#include <cmath>
#include <memory>

namespace metafile::emfplus {
namespace {

constexpr int kShades = 256;

// The gradient's colours at kShades evenly spaced places from 0 to 1, premultiplied.
std::shared_ptr<std::array<QRgb, kShades>> shades(const QGradientStops& stops) {
    auto table = std::make_shared<std::array<QRgb, kShades>>();
    for (int i = 0; i < kShades; ++i) {
        const double t = double(i) / (kShades - 1);
        QColor c = stops.isEmpty() ? QColor(Qt::transparent) : stops.first().second;
        for (qsizetype s = 1; s < stops.size(); ++s) {
            const QGradientStop &a = stops[s - 1], &b = stops[s];
            // A position past this pair keeps b's colour for now, so one past the last stop ends
            // with the last colour. With stops at 0, 0.5 and 1, t = 0.6 passes the first pair and
            // lies k = 0.2 into the second.
            if (t > b.first)
                c = b.second;
            else if (t >= a.first) {
                const double span = b.first - a.first;
                // Two stops at one place would divide by zero; k = 1 takes the later one.
                const double k = span > 0 ? (t - a.first) / span : 1;
                const auto lerp = [k](int u, int v) { return int(std::lround(u + (v - u) * k)); };
                c = QColor(lerp(a.second.red(), b.second.red()),
                           lerp(a.second.green(), b.second.green()),
                           lerp(a.second.blue(), b.second.blue()),
                           lerp(a.second.alpha(), b.second.alpha()));
                break;
            }
        }
        (*table)[std::size_t(i)] = qPremultiply(c.rgba());
    }
    return table;
}

double spread(double t, QGradient::Spread how) {
    // A NaN or infinite position would give no usable table index, so it takes the first shade.
    if (!std::isfinite(t))
        return 0;
    switch (how) {
    case QGradient::RepeatSpread:
        return t - std::floor(t);
    case QGradient::ReflectSpread: {
        // The pattern has period 2 and mirrors at 0: 1.25 becomes 0.75, and so does -1.25.
        const double m = std::fmod(std::abs(t), 2.0);
        return m > 1 ? 2 - m : m;
    }
    default:
        return std::clamp(t, 0.0, 1.0);
    }
}

// The share of set pixels of Qt's dot densities, on a 4 x 4 ordered dither.
bool dense(int x, int y, double share) {
    static constexpr int kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Masking keeps negative coordinates in 0..3. A share of 0.5 sets the 8 cells below 8, and
    // 0.06 gives 0.96, which sets the one cell holding 0.
    return kBayer[y & 3][x & 3] < share * 16;
}

bool hatchSet(Qt::BrushStyle style, int x, int y) {
    // C++'s remainder keeps the sign, so -3 gives -3 and then 5; the lines stay 8 pixels apart
    // across zero.
    const auto mod8 = [](int v) { return ((v % 8) + 8) % 8; };
    switch (style) {
    case Qt::HorPattern:
        return mod8(y) == 0;
    case Qt::VerPattern:
        return mod8(x) == 0;
    case Qt::FDiagPattern:
        return mod8(x - y) == 0;
    case Qt::BDiagPattern:
        return mod8(x + y) == 0;
    case Qt::CrossPattern:
        return mod8(x) == 0 || mod8(y) == 0;
    case Qt::DiagCrossPattern:
        return mod8(x - y) == 0 || mod8(x + y) == 0;
    case Qt::Dense1Pattern:
        return dense(x, y, 0.94);
    case Qt::Dense2Pattern:
        return dense(x, y, 0.88);
    case Qt::Dense3Pattern:
        return dense(x, y, 0.63);
    case Qt::Dense4Pattern:
        return dense(x, y, 0.5);
    case Qt::Dense5Pattern:
        return dense(x, y, 0.37);
    case Qt::Dense6Pattern:
        return dense(x, y, 0.12);
    case Qt::Dense7Pattern:
        return dense(x, y, 0.06);
    default:
        // A solid colour that is not opaque lands here and covers each pixel.
        return true;
    }
}

} // namespace

bool isSolid(const QBrush& brush) {
    return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255;
}

PixelSource brushPixels(const QBrush& brush, const QTransform& worldToImage) {
    const QTransform full = brush.transform() * worldToImage;
    const QTransform back = full.isInvertible() ? full.inverted() : QTransform();
    const QGradient* gradient = brush.gradient();
    if (gradient && gradient->type() == QGradient::LinearGradient) {
        const auto* g = static_cast<const QLinearGradient*>(gradient);
        const QPointF start = g->start(), axis = g->finalStop() - g->start();
        const double length2 = QPointF::dotProduct(axis, axis);
        const auto table = shades(g->stops());
        const QGradient::Spread how = g->spread();
        return [=](int x, int y) {
            const QPointF p = back.map(QPointF(x + 0.5, y + 0.5)) - start;
            // The projection on the axis as a share of its length: for the axis (100, 0), p = (25,
            // 40) gives 2500 / 10000 = 0.25.
            const double t = length2 > 0 ? QPointF::dotProduct(p, axis) / length2 : 0;
            return (*table)[std::size_t(std::lround(spread(t, how) * (kShades - 1)))];
        };
    }
    if (gradient && gradient->type() == QGradient::RadialGradient) {
        const auto* g = static_cast<const QRadialGradient*>(gradient);
        const QPointF centre = g->center();
        const double radius = g->radius();
        const auto table = shades(g->stops());
        const QGradient::Spread how = g->spread();
        return [=](int x, int y) {
            const QPointF p = back.map(QPointF(x + 0.5, y + 0.5)) - centre;
            const double t = radius > 0 ? std::hypot(p.x(), p.y()) / radius : 0;
            return (*table)[std::size_t(std::lround(spread(t, how) * (kShades - 1)))];
        };
    }
    if (brush.style() == Qt::TexturePattern) {
        const QImage tile =
            brush.textureImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (tile.isNull())
            return [](int, int) { return QRgb(0); };
        return [=](int x, int y) {
            const QPointF p = back.map(QPointF(x + 0.5, y + 0.5));
            // Checked before the casts below, since converting a double outside qint64's range is
            // undefined.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > 1e9 ||
                std::abs(p.y()) > 1e9)
                return QRgb(0);
            const qint64 w = tile.width(), h = tile.height();
            // Left of the origin the tile goes on: for w = 4, -0.5 floors to -1 and wraps to
            // column 3.
            const qint64 ix = ((qint64(std::floor(p.x())) % w) + w) % w;
            const qint64 iy = ((qint64(std::floor(p.y())) % h) + h) % h;
            return reinterpret_cast<const QRgb*>(tile.constScanLine(int(iy)))[ix];
        };
    }
    const QRgb colour = qPremultiply(brush.color().rgba());
    const Qt::BrushStyle style = brush.style();
    return [=](int x, int y) { return hatchSet(style, x, y) ? colour : QRgb(0); };
}

PixelSource bitmapPixels(const QImage& bitmap, const QTransform& bitmapToImage) {
    const QTransform back = bitmapToImage.isInvertible() ? bitmapToImage.inverted() : QTransform();
    return [=](int x, int y) {
        const QPointF p = back.map(QPointF(x + 0.5, y + 0.5));
        const double fx = std::floor(p.x()), fy = std::floor(p.y());
        // A negated test, so that NaN fails it too and does not reach the casts.
        if (!(fx >= 0 && fy >= 0 && fx < bitmap.width() && fy < bitmap.height()))
            return QRgb(0);
        // Rows are read as QRgb unconverted, so the bitmap has to come in a 32-bit premultiplied
        // format.
        return reinterpret_cast<const QRgb*>(bitmap.constScanLine(int(fy)))[int(fx)];
    };
}

} // namespace metafile::emfplus
