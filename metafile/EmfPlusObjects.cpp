/*
 * Decodes the bytes of EMF+ objects into brushes, pens, paths, regions, images, fonts and string
 * formats. readObject picks a reader by type, and a reader that refuses its data gives nullopt,
 * which becomes an empty Object. Readers nest: a pen ends in a brush, a texture holds an image,
 * and a path gradient or a region may hold a path. Offsets count from the start of the
 * RecordReader in hand, and counts are checked against its bytes before they drive a loop. Region
 * trees are joined by combineRegions, whose modes share the numbers of the combining nodes.
 */
#include "metafile/EmfPlusObjects.h"

#include "metafile/Dib.h"
#include "metafile/EmfPlusRecords.h"
#include "platform/Limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace metafile::emfplus {
namespace {

// The largest bitmap an image object may hold: beyond it the picture is not drawn from EMF+.
constexpr qint64 kMaxImagePixels = qint64(16) << 20;
// Depth bounds the recursion of regionNode, and the node count bounds the path operations of one
// region.
constexpr int kMaxRegionDepth = 64;
constexpr int kMaxRegionNodes = 256;
// Path operations cost more than linearly in the elements: a region more complex than any
// drawing's stands as its bounds.
constexpr int kMaxRegionElements = 8192;

// NaN fails here as well as infinity, and the bound keeps later products of coordinates well
// within a double.
bool finite(double v) {
    return std::isfinite(v) && std::abs(v) < 1e12;
}

// A reader over part of another reader's bytes.
RecordReader partOf(RecordReader& r, quint64 at, quint64 length) {
    const QByteArrayView bytes = r.bytes(at, length);
    return RecordReader(bytes.data(), quint64(bytes.size()));
}

QColor mix(QColor a, QColor b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QGradient::Spread spreadOf(qint32 wrap) {
    switch (wrap) {
    case 0:
        return QGradient::RepeatSpread;
    case 1:
    case 2:
    case 3:
        return QGradient::ReflectSpread;
    default:
        return QGradient::PadSpread;
    }
}

Qt::BrushStyle hatchStyle(quint32 hatch) {
    static constexpr Qt::BrushStyle kFirst[] = {Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
    // The percentage hatches (5 % to 90 %) as Qt's dot densities of about the same share.
    static constexpr Qt::BrushStyle kPercent[] = {
        Qt::Dense7Pattern, Qt::Dense6Pattern, Qt::Dense6Pattern, Qt::Dense5Pattern,
        Qt::Dense5Pattern, Qt::Dense4Pattern, Qt::Dense4Pattern, Qt::Dense3Pattern,
        Qt::Dense3Pattern, Qt::Dense3Pattern, Qt::Dense2Pattern, Qt::Dense1Pattern};
    // 0 to 5 map one to one and 6 to 17 index kPercent from 0, so the order of both tables
    // matters; 17 gives Dense1Pattern. Later numbers share one diagonal cross.
    if (hatch < 6)
        return kFirst[hatch];
    if (hatch < 18)
        return kPercent[hatch - 6];
    return Qt::DiagCrossPattern;
}

// Gradient stops from blend positions and factors (the share of the end colour at each), or
// from preset colours; positions outside 0..1 or out of order are refused.
bool blendStops(RecordReader& r, quint64& at, bool preset, QColor from, QColor to,
                QGradientStops& stops) {
    // The positions stand together before the values. For a count of 3 they start at at + 4, the
    // values at at + 16, and the data ends at at + 28.
    const quint32 count = r.u32(at);
    if (r.bad() || count < 2 || count > 4096 || !r.fitsArray(at + 4, count, 8))
        return false;
    QGradientStops out;
    double last = -1;
    for (quint32 i = 0; i < count; ++i) {
        const double pos = r.f32(at + 4 + quint64(i) * 4);
        // The negated form refuses NaN too. Equal neighbours pass, which allows a sharp change of
        // colour.
        if (!(pos >= 0 && pos <= 1) || pos < last)
            return false;
        last = pos;
        const quint64 valueAt = at + 4 + quint64(count) * 4 + quint64(i) * 4;
        const QColor color = preset ? argb(r.u32(valueAt)) : mix(from, to, r.f32(valueAt));
        out.append({pos, color});
    }
    // The caller's offset and stops change only once the whole table has been accepted.
    at += 4 + quint64(count) * 8;
    stops = out;
    return true;
}

std::optional<Brush> linearGradient(RecordReader& r, quint64 at) {
    const quint32 flags = r.u32(at + 8);
    const qint32 wrap = r.i32(at + 12);
    const std::optional<QRectF> rect = readRect(r, at + 16, false);
    const QColor from = argb(r.u32(at + 32)), to = argb(r.u32(at + 36));
    if (r.bad() || !rect)
        return std::nullopt;
    // The colours end at at + 40; the eight bytes after them are skipped. The optional parts
    // follow in this order: matrix, then blend table.
    quint64 next = at + 48;
    QTransform transform;
    if (flags & 0x02) {
        const std::optional<QTransform> m = readMatrix(r, next);
        if (!m)
            return std::nullopt;
        transform = *m;
        next += 24;
    }
    QGradientStops stops{{0.0, from}, {1.0, to}};
    if ((flags & 0x04) || (flags & 0x08) || (flags & 0x10)) {
        // Preset colours win over factors when both are flagged.
        if (!blendStops(r, next, (flags & 0x04) != 0, from, to, stops))
            return std::nullopt;
    }
    // The colours run from the rectangle's left edge to its right one; an angle is in the
    // brush's transform.
    QLinearGradient g(rect->topLeft(), rect->topRight());
    // With no width the axis would have no length, so the colours run down the left edge instead.
    if (!(rect->width() != 0))
        g.setFinalStop(rect->bottomLeft());
    g.setStops(stops);
    g.setSpread(spreadOf(wrap));
    Brush b;
    b.fill = QBrush(g);
    b.fill.setTransform(transform);
    return b;
}

std::optional<Brush> pathGradient(RecordReader& r, quint64 at) {
    const quint32 flags = r.u32(at + 8);
    const QColor center = argb(r.u32(at + 16));
    const QPointF centerAt(r.f32(at + 20), r.f32(at + 24));
    const quint32 colors = r.u32(at + 28);
    if (r.bad() || colors == 0 || !r.fitsArray(at + 32, colors, 4) || !finite(centerAt.x()) ||
        !finite(centerAt.y()))
        return std::nullopt;
    // The first boundary colour stands for the whole edge; next steps over the rest.
    const QColor outer = argb(r.u32(at + 32));
    quint64 next = at + 32 + quint64(colors) * 4;
    QRectF bounds;
    if (flags & 0x01) {
        const qint32 size = r.i32(next);
        const std::optional<Path> path =
            size > 0 ? readPath(r, next + 4, quint64(size)) : std::nullopt;
        if (!path)
            return std::nullopt;
        bounds = path->path.boundingRect();
        next += 4 + quint64(size);
    } else {
        const quint32 count = r.u32(next);
        // An empty result covers both a count of 0 and a failed read; otherwise next now points
        // past the points, at the matrix.
        const QPolygonF points = readPoints(r, next + 4, count, 0, &next);
        if (points.isEmpty())
            return std::nullopt;
        bounds = points.boundingRect();
    }
    QTransform transform;
    if (flags & 0x02) {
        const std::optional<QTransform> m = readMatrix(r, next);
        if (!m)
            return std::nullopt;
        transform = *m;
    }
    // Drawn as an ellipse of colours from the centre to the boundary's box: the shape of the
    // fills that office programs make.
    const double rx = std::max(bounds.width() / 2, 1e-6), ry = std::max(bounds.height() / 2, 1e-6);
    // A unit circle stretched by the transform. For bounds of 200 x 100 and centerAt = (50, 30)
    // the scale is (100, 50), so (150, 30), before the brush's own matrix, gets the outer colour.
    // The floor of 1e-6 on the radii keeps the scale invertible when the boundary is flat.
    QRadialGradient g(QPointF(0, 0), 1);
    g.setColorAt(0, center);
    g.setColorAt(1, outer);
    Brush b;
    b.fill = QBrush(g);
    b.fill.setTransform(QTransform::fromScale(rx, ry) *
                        QTransform::fromTranslate(centerAt.x(), centerAt.y()) * transform);
    return b;
}

std::optional<Brush> texture(RecordReader& r, quint64 at) {
    const quint32 flags = r.u32(at + 8);
    if (r.bad())
        return std::nullopt;
    quint64 next = at + 16;
    QTransform transform;
    if (flags & 0x02) {
        const std::optional<QTransform> m = readMatrix(r, next);
        if (!m)
            return std::nullopt;
        transform = *m;
        next += 24;
    }
    // Without this test the unsigned subtraction below could wrap to a huge length.
    if (next > r.size())
        return std::nullopt;
    const std::optional<Image> image = readImage(r, next, r.size() - next);
    // readImage also accepts metafiles, which leave bitmap null and cannot fill a brush here.
    if (!image || image->bitmap.isNull())
        return std::nullopt;
    Brush b;
    b.fill = QBrush(image->bitmap);
    b.fill.setTransform(transform);
    return b;
}

// A bitmap of raw pixels, rows from the top, in one of the formats that programs write.
QImage pixels(RecordReader& r, quint64 at, qint32 width, qint32 height, qint32 stride,
              quint32 format) {
    // Tested before the image is allocated, with the product in 64 bits. 4096 x 4096 is exactly
    // the limit and passes.
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxImagePixels)
        return {};
    int bits = 0;
    switch (format) {
    case 0x00030101: // 1 bit, indexed
        bits = 1;
        break;
    case 0x00030402: // 4 bits, indexed
        bits = 4;
        break;
    case 0x00030803: // 8 bits, indexed
        bits = 8;
        break;
    case 0x00021005: // RGB 5-5-5
    case 0x00021006: // RGB 5-6-5
    case 0x00061007: // ARGB 1-5-5-5
        bits = 16;
        break;
    case 0x00021808: // RGB, 8 bits each
        bits = 24;
        break;
    case 0x00022009: // RGB and a byte
    case 0x0026200A: // ARGB
    case 0x000E200B: // premultiplied ARGB
        bits = 32;
        break;
    default:
        return {};
    }
    quint64 data = at;
    QList<QRgb> palette;
    if (format & 0x00010000) { // indexed: a palette comes first
        // The four bytes before the count are not read. The pixels start after the last entry: 16
        // colours put them at at + 72.
        const quint32 count = r.u32(at + 4);
        if (r.bad() || count == 0 || count > 256 || !r.fitsArray(at + 8, count, 4))
            return {};
        for (quint32 i = 0; i < count; ++i)
            palette << argb(r.u32(at + 8 + quint64(i) * 4)).rgba();
        data = at + 8 + quint64(count) * 4;
    }
    // Rounded up to whole bytes: 10 pixels of 4 bits need 5 bytes, 10 of 1 bit need 2.
    const quint64 rowBytes = (quint64(width) * quint64(bits) + 7) / 8;
    // The row loop reads through a bare pointer, so the stride must hold a row and the data must
    // hold height strides. A negative stride is refused.
    if (stride < 0 || quint64(stride) < rowBytes ||
        !r.fitsArray(data, quint64(height), quint64(stride)))
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const QByteArrayView all = r.bytes(data, quint64(height) * quint64(stride));
    const auto* base = reinterpret_cast<const uchar*>(all.data());
    for (int y = 0; y < height; ++y) {
        const uchar* row = base + qsizetype(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = 0;
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1
                // by 0.
                const int shift = (perByte - 1 - x % perByte) * bits;
                const int index = (row[x / perByte] >> shift) & ((1 << bits) - 1);
                c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                break;
            }
            case 16: {
                const int v = row[2 * x] | (row[2 * x + 1] << 8);
                // Repeating the top bits spreads 0..31 over 0..255: 31 gives 248 | 7 = 255, where
                // a plain shift would stop at 248.
                const auto five = [](int f) { return (f << 3) | (f >> 2); };
                // Green has six bits here and gets its top two repeated. In the other two formats
                // the top bit is outside the colour; it is read as alpha for 1-5-5-5 and ignored
                // for 5-5-5.
                if (format == 0x00021006)
                    c = qRgb(five(v >> 11), ((v >> 5) & 0x3F) << 2 | ((v >> 9) & 3),
                             five(v & 0x1F));
                else
                    c = qRgba(five((v >> 10) & 0x1F), five((v >> 5) & 0x1F), five(v & 0x1F),
                              format == 0x00061007 && !(v & 0x8000) ? 0 : 255);
                break;
            }
            case 24:
                c = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default: {
                const uchar* p = row + 4 * x;
                const int a = format == 0x00022009 ? 255 : p[3];
                // A channel above its alpha is no premultiplied colour: with alpha 100 a red of
                // 180 becomes 100.
                if (format == 0x000E200B) // already premultiplied: kept as it is, if it is one
                    c = qRgba(std::min<int>(p[2], a), std::min<int>(p[1], a),
                              std::min<int>(p[0], a), a);
                else
                    c = qPremultiply(qRgba(p[2], p[1], p[0], a));
                // Stored here because the common line below would premultiply a second time and
                // darken the pixel.
                out[x] = c;
                continue;
            }
            }
            out[x] = qPremultiply(c);
        }
    }
    return image;
}

// A compressed bitmap (PNG, JPEG, GIF, BMP, TIFF) through Qt's readers, its size checked first.
QImage compressed(QByteArrayView bytes) {
    QByteArray copy(bytes.data(), bytes.size());
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // Asked before read() decodes the pixels. An image whose reader reports no size is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    return convertedForPainting(image);
}

// Normalized, so a negative width still gives a box: x = 10 with width -4 spans 6 to 10.
QPainterPath pathOfRect(const QRectF& rect) {
    QPainterPath p;
    p.addRect(rect.normalized());
    return p;
}

// One node of a region's tree and, for a combining node, its two children after it.
std::optional<Region> regionNode(RecordReader& r, quint64& at, int depth, int& nodes) {
    // nodes is shared by the whole tree while depth grows along one branch, so wide trees and deep
    // ones are both cut off.
    if (depth > kMaxRegionDepth || ++nodes > kMaxRegionNodes)
        return std::nullopt;
    const quint32 type = r.u32(at);
    if (r.bad())
        return std::nullopt;
    // at moves past what has been read, so the second child starts where the first one ended.
    at += 4;
    Region out;
    switch (type) {
    case 0x10000000: { // a rectangle
        const std::optional<QRectF> rect = readRect(r, at, false);
        if (!rect)
            return std::nullopt;
        at += 16;
        out.path = pathOfRect(*rect);
        return out;
    }
    case 0x10000001: { // a path
        const qint32 size = r.i32(at);
        if (r.bad() || size <= 0)
            return std::nullopt;
        const std::optional<Path> path = readPath(r, at + 4, quint64(size));
        if (!path)
            return std::nullopt;
        at += 4 + quint64(size);
        out.path = path->path;
        return out;
    }
    case 0x10000002: // empty
        return out;
    case 0x10000003: // infinite
        out.infinite = true;
        return out;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        const std::optional<Region> left = regionNode(r, at, depth + 1, nodes);
        if (!left)
            return std::nullopt;
        const std::optional<Region> right = regionNode(r, at, depth + 1, nodes);
        if (!right)
            return std::nullopt;
        // The node type is passed as the mode, so these numbers must match the cases of
        // combineRegions.
        return combineRegions(*left, *right, int(type));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QColor argb(quint32 value) {
    // fromRgba keeps the alpha in the top byte; QColor's constructor from a QRgb would drop it.
    return QColor::fromRgba(value);
}

namespace {

Region simpler(const Region& r) {
    // Applied to the operands rather than the result, so a result may exceed the limit until it is
    // combined again.
    if (r.infinite || r.path.elementCount() <= kMaxRegionElements)
        return r;
    Region out;
    out.path = pathOfRect(r.path.boundingRect());
    return out;
}

} // namespace

// Where the answer follows directly from an infinite operand it is returned at once, which keeps
// the flag exact and spares the path work. Elsewhere the infinite region becomes a large square
// outline and the result is an ordinary path.
Region combineRegions(const Region& first, const Region& second, int mode) {
    const Region a = simpler(first), b = simpler(second);
    // The infinite region as a plane far larger than any picture, where an outline is needed.
    const auto plane = [](const Region& x) {
        return x.infinite ? pathOfRect(QRectF(-1e7, -1e7, 2e7, 2e7)) : x.path;
    };
    Region out;
    switch (mode) {
    case 1: // intersect
        if (a.infinite)
            return b;
        if (b.infinite)
            return a;
        out.path = a.path.intersected(b.path);
        break;
    case 2: // union
        if (a.infinite || b.infinite) {
            out.infinite = true;
            return out;
        }
        out.path = a.path.united(b.path);
        break;
    case 3: { // xor
        const QPainterPath pa = plane(a), pb = plane(b);
        // The union less the overlap: for spans 0..10 and 5..15 this leaves 0..5 and 10..15. Two
        // infinite operands leave nothing.
        out.path = pa.united(pb).subtracted(pa.intersected(pb));
        break;
    }
    case 4: // exclude: the first less the second
        if (b.infinite)
            return out;
        out.path = plane(a).subtracted(b.path);
        break;
    case 5: // complement: the second less the first
        if (a.infinite)
            return out;
        out.path = plane(b).subtracted(a.path);
        break;
    default: // replace
        return b;
    }
    return out;
}

QPolygonF readPoints(RecordReader& r, quint64 at, quint32 count, quint16 flags, quint64* end) {
    QPolygonF out;
    // A point takes at least two bytes, so a count above the reader's size cannot be true; this is
    // settled before memory is reserved.
    if (count == 0 || count > r.size())
        return out;
    out.reserve(count);
    // readPath may pass both flags; the relative form then wins.
    if (flags & kRelativeFlag) {
        // Steps of one byte (7 bits) or two (15 bits, the high bit set), from (0, 0) on.
        quint64 p = at;
        const auto step = [&](double& v) {
            const quint8 first = r.u8(p);
            if (r.bad())
                return false;
            if (first & 0x80) {
                // 15 bits in two's complement: 0xFF 0xFE gives 0x7FFE, which becomes -2. The range
                // is -16384 to 16383.
                int value = ((first & 0x7F) << 8) | r.u8(p + 1);
                if (value & 0x4000)
                    value -= 0x8000;
                v += value;
                p += 2;
            } else {
                // The same with 7 bits: 0x7E becomes -2, and the range is -64 to 63.
                int value = first & 0x7F;
                if (value & 0x40)
                    value -= 0x80;
                v += value;
                p += 1;
            }
            return !r.bad();
        };
        double x = 0, y = 0;
        for (quint32 i = 0; i < count; ++i) {
            if (!step(x) || !step(y))
                return {};
            out << QPointF(x, y);
        }
        // Set on success only; readPath finds the point types by it, as the length of the steps
        // varies.
        if (end)
            *end = p;
        return out;
    }
    const bool small = flags & kCompressedFlag;
    const quint64 size = small ? 4 : 8;
    if (!r.fitsArray(at, count, size))
        return {};
    for (quint32 i = 0; i < count; ++i) {
        const quint64 p = at + quint64(i) * size;
        const QPointF point = small ? r.pointS(p) : QPointF(r.f32(p), r.f32(p + 4));
        if (!finite(point.x()) || !finite(point.y()))
            return {};
        out << point;
    }
    if (end)
        *end = at + quint64(count) * size;
    return out;
}

// Takes x, y, width and height from 8 bytes if compressed, else from 16. Negative sizes pass;
// pathOfRect turns them round for regions.
std::optional<QRectF> readRect(RecordReader& r, quint64 at, bool compressed) {
    QRectF rect;
    if (compressed)
        rect = QRectF(r.i16(at), r.i16(at + 2), r.i16(at + 4), r.i16(at + 6));
    else
        rect = QRectF(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12));
    if (r.bad() || !finite(rect.x()) || !finite(rect.y()) || !finite(rect.width()) ||
        !finite(rect.height()))
        return std::nullopt;
    return rect;
}

std::optional<QTransform> readMatrix(RecordReader& r, quint64 at) {
    double m[6];
    for (int i = 0; i < 6; ++i) {
        m[i] = r.f32(at + quint64(i) * 4);
        if (!finite(m[i]))
            return std::nullopt;
    }
    const QTransform t(m[0], m[1], m[2], m[3], m[4], m[5]);
    // A matrix that cannot be inverted is refused here, since filling maps image pixels back
    // through the inverse.
    if (r.bad() || !t.isInvertible())
        return std::nullopt;
    return t;
}

std::optional<Path> readPath(RecordReader& outer, quint64 at, quint64 length) {
    if (!outer.fits(at, length) || length < 12)
        return std::nullopt;
    // Reading goes on in a view of just this path, so a wrong count cannot run into the bytes of
    // the object around it.
    RecordReader r = partOf(outer, at, length);
    const quint32 count = r.u32(4), pathFlags = r.u32(8);
    if (r.bad() || count > r.size())
        return std::nullopt;
    Path out;
    if (count == 0)
        return out;
    const quint16 pointFlags = quint16(((pathFlags & kPathCompressed) ? kCompressedFlag : 0) |
                                       ((pathFlags & kPathRelative) ? kRelativeFlag : 0));
    quint64 typesAt = 0;
    const QPolygonF points = readPoints(r, 12, count, pointFlags, &typesAt);
    if (points.size() != qsizetype(count))
        return std::nullopt;
    std::vector<quint8> types;
    types.reserve(count);
    if (pathFlags & kPathRunLength) {
        // Pairs of a run length (its low six bits) and the type that many points have.
        quint64 p = typesAt;
        while (types.size() < count) {
            // 0x43 0x01 gives three line points. A run of 0 adds nothing, but p still moves on, so
            // the loop ends at r.bad() if the data runs out.
            const quint8 run = r.u8(p) & 0x3F, type = r.u8(p + 1);
            if (r.bad())
                return std::nullopt;
            for (quint8 i = 0; i < run && types.size() < count; ++i)
                types.push_back(type);
            p += 2;
        }
    } else {
        if (!r.fits(typesAt, count))
            return std::nullopt;
        for (quint32 i = 0; i < count; ++i)
            types.push_back(r.u8(typesAt + i));
    }
    // Types: 0 starts a figure, 1 a line to the point, 3 a Bezier curve (three points); 0x80
    // closes the figure after the point.
    QPainterPath& path = out.path;
    for (quint32 i = 0; i < count; ++i) {
        const quint8 kind = types[i] & 0x07;
        // The first point starts a figure whatever its type; without a moveTo, Qt would draw from
        // (0, 0).
        if (kind == 0 || path.elementCount() == 0) {
            path.moveTo(points[i]);
        } else if (kind == 3 && i + 2 < count) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            // Leaves i on the curve's last point, whose type carries the close bit tested below.
            // With fewer than three points left a curve type falls to lineTo.
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        if (types[i] & 0x80)
            path.closeSubpath();
    }
    return out;
}

std::optional<Brush> readBrush(RecordReader& r, quint64 at, int depth) {
    const quint32 type = r.u32(at + 4);
    if (r.bad() || depth > 1)
        return std::nullopt;
    Brush b;
    switch (type) {
    case 0: // solid
        b.fill = QBrush(argb(r.u32(at + 8)));
        break;
    case 1: // hatch: a pattern in the fore colour on the back colour
        b.fill = QBrush(argb(r.u32(at + 12)), hatchStyle(r.u32(at + 8)));
        // Kept apart from fill, whose hatch leaves the gaps transparent.
        b.background = argb(r.u32(at + 16));
        break;
    case 2:
        return texture(r, at);
    case 3:
        return pathGradient(r, at);
    case 4:
        return linearGradient(r, at);
    default:
        return std::nullopt;
    }
    if (r.bad())
        return std::nullopt;
    return b;
}

// Reads a fixed head of 20 bytes, then the optional fields, then the brush. The optional fields
// carry no offsets of their own, so one wrong step misplaces whatever follows, the brush included.
std::optional<Pen> readPen(RecordReader& r) {
    const quint32 flags = r.u32(8), unit = r.u32(12);
    const double width = r.f32(16);
    if (r.bad() || !finite(width))
        return std::nullopt;
    Pen pen;
    pen.width = std::abs(width);
    pen.unit = unit;
    quint64 at = 20;
    // Gives the offset of a field if its flag is set and moves at past it. 0 can stand for absent
    // because at starts at 20. With flags 0x02 and 0x20 the cap is at 20 and the dash style at 24.
    // The calls must stay in the file's order, even where the value is not used.
    const auto take = [&](quint32 flag, quint64 size) {
        if (!(flags & flag))
            return quint64(0);
        const quint64 here = at;
        at += size;
        return here;
    };
    const auto capOf = [](qint32 cap) {
        switch (cap) {
        case 1:    // square
        case 0x11: // square anchor
            return Qt::SquareCap;
        case 2:    // round
        case 0x12: // round anchor
            return Qt::RoundCap;
        default:
            return Qt::FlatCap;
        }
    };
    take(0x01, 24); // the pen's own transform: not drawn
    if (const quint64 p = take(0x02, 4))
        pen.cap = capOf(r.i32(p));
    take(0x04, 4); // the end cap: Qt gives both ends one cap, the start's
    if (const quint64 p = take(0x08, 4)) {
        const quint32 join = r.u32(p);
        pen.join = join == 1 ? Qt::BevelJoin : join == 2 ? Qt::RoundJoin : Qt::MiterJoin;
    }
    if (const quint64 p = take(0x10, 4)) {
        const double limit = r.f32(p);
        pen.miterLimit = finite(limit) ? std::clamp(limit, 1.0, 100.0) : 10.0;
    }
    qint32 style = 0;
    if (const quint64 p = take(0x20, 4))
        style = r.i32(p);
    take(0x40, 4); // the caps of the dashes
    if (const quint64 p = take(0x80, 4)) {
        const double offset = r.f32(p);
        pen.dashOffset = finite(offset) ? offset : 0;
    }
    QList<qreal> custom;
    if (flags & 0x100) {
        const quint32 count = r.u32(at);
        if (r.bad() || count > 64 || !r.fitsArray(at + 4, count, 4))
            return std::nullopt;
        for (quint32 i = 0; i < count; ++i) {
            const double d = r.f32(at + 4 + quint64(i) * 4);
            // The floor of 0.01 keeps zero and negative lengths out of the pattern.
            custom << (finite(d) ? std::clamp(d, 0.01, 1000.0) : 1.0);
        }
        at += 4 + quint64(count) * 4;
    }
    take(0x200, 4);      // the alignment: drawn centred
    if (flags & 0x400) { // compound lines: drawn as one
        const quint32 count = r.u32(at);
        if (r.bad() || !r.fitsArray(at + 4, count, 4))
            return std::nullopt;
        at += 4 + quint64(count) * 4;
    }
    for (const quint32 capFlag : {0x800u, 0x1000u}) { // custom caps: not drawn
        if (flags & capFlag) {
            const quint32 size = r.u32(at);
            if (r.bad() || !r.fits(at + 4, size))
                return std::nullopt;
            at += 4 + quint64(size);
        }
    }
    // Lengths of dash and gap in turn. Style 0 and unknown numbers leave dashes untouched, and a
    // custom list counts only with style 5.
    switch (style) {
    case 1:
        pen.dashes = {3, 1};
        break;
    case 2:
        pen.dashes = {1, 1};
        break;
    case 3:
        pen.dashes = {3, 1, 1, 1};
        break;
    case 4:
        pen.dashes = {3, 1, 1, 1, 1, 1};
        break;
    case 5:
        pen.dashes = custom;
        // Dashes and gaps must pair up: {4, 2, 1} becomes {4, 2, 1, 1}. An empty list is even and
        // skips last().
        if (pen.dashes.size() % 2)
            pen.dashes << pen.dashes.last();
        break;
    default:
        break;
    }
    const std::optional<Brush> brush = readBrush(r, at);
    if (r.bad() || !brush)
        return std::nullopt;
    // A pen carries the fill alone; a hatch's back colour is left behind.
    pen.brush = brush->fill;
    return pen;
}

std::optional<Region> readRegion(RecordReader& r) {
    quint64 at = 8;
    int nodes = 0;
    return regionNode(r, at, 0, nodes);
}

std::optional<Image> readImage(RecordReader& r, quint64 at, quint64 length) {
    if (!r.fits(at, length))
        return std::nullopt;
    RecordReader d = partOf(r, at, length);
    const quint32 type = d.u32(4);
    Image out;
    if (type == 1) { // a bitmap
        const qint32 width = d.i32(8), height = d.i32(12), stride = d.i32(16);
        const quint32 format = d.u32(20), kind = d.u32(24);
        if (d.bad())
            return std::nullopt;
        // Width, height, stride and format matter for raw pixels alone; compressed data brings its
        // own size. std::min keeps the unsigned subtraction from wrapping.
        out.bitmap = kind == 1 ? compressed(d.bytes(28, d.size() - std::min<quint64>(28, d.size())))
                               : pixels(d, 28, width, height, stride, format);
        if (out.bitmap.isNull())
            return std::nullopt;
        return out;
    }
    if (type == 2) { // a metafile: WMF (1, 2 placeable) or EMF (3 to 5)
        const quint32 kind = d.u32(8), size = d.u32(12);
        if (d.bad() || kind < 1 || kind > 5 || !d.fits(16, size))
            return std::nullopt;
        const QByteArrayView bytes = d.bytes(16, size);
        // Copied, so the image does not depend on the record's bytes.
        out.metafile = QByteArray(bytes.data(), bytes.size());
        out.metafileIsWmf = kind <= 2;
        return out;
    }
    return std::nullopt;
}

std::optional<Font> readFont(RecordReader& r) {
    Font font;
    font.emSize = r.f32(4);
    font.unit = r.u32(8);
    font.style = r.u32(12);
    const quint32 length = r.u32(20);
    // The length counts 16-bit units, hence the 2 bytes apiece. A size of zero or less is refused
    // along with NaN.
    if (r.bad() || !finite(font.emSize) || !(font.emSize > 0) || !r.fitsArray(24, length, 2) ||
        length > 256)
        return std::nullopt;
    for (quint32 i = 0; i < length; ++i) {
        const quint16 ch = r.u16(24 + quint64(i) * 2);
        if (ch == 0)
            break;
        font.family += QChar(ch);
    }
    return font;
}

std::optional<StringFormat> readStringFormat(RecordReader& r) {
    StringFormat f;
    f.flags = r.u32(4);
    f.align = r.u32(12);
    f.lineAlign = r.u32(16);
    const double leading = r.f32(36), trailing = r.f32(40);
    if (r.bad())
        return std::nullopt;
    // Margins that are not finite become 0, and the rest are held in 0..10.
    f.leadingMargin = finite(leading) ? std::clamp(leading, 0.0, 10.0) : 0;
    f.trailingMargin = finite(trailing) ? std::clamp(trailing, 0.0, 10.0) : 0;
    return f;
}

Object readObject(quint8 type, QByteArrayView data) {
    RecordReader r(data.data(), quint64(data.size()));
    // Brings the readers' differing optionals to one type. A refused object becomes monostate, the
    // same answer as for an unknown type.
    const auto held = [](auto value) -> Object {
        if (value)
            return *value;
        return std::monostate{};
    };
    switch (type) {
    case kBrushObject:
        return held(readBrush(r, 0));
    case kPenObject:
        return held(readPen(r));
    case kPathObject:
        return held(readPath(r, 0, r.size()));
    case kRegionObject:
        return held(readRegion(r));
    case kImageObject:
        return held(readImage(r, 0, r.size()));
    case kFontObject:
        return held(readFont(r));
    case kStringFormatObject:
        return held(readStringFormat(r));
    default:
        return std::monostate{};
    }
}

} // namespace metafile::emfplus
