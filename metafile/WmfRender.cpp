// WMF: our own player, on the same GDI device context as EMF. The record frame is checked
// first (headers, records inside the file, an end record); each record is then read through a
// bounded reader. The picture's window (its placeable header's box, or the window records) is
// stretched over the image, as a placeable metafile is played into a rectangle.

#include "metafile/Dib.h"
#include "metafile/EmfRecords.h"
#include "metafile/FontText.h"
#include "metafile/GdiCanvas.h"
#include "metafile/MetafileRender.h"
#include "platform/ByteReader.h"

#include <QPainterPath>
#include <QRegion>

#include <cmath>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace metafile {
namespace {

enum : quint16 {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kRealizePalette = 0x0035,
    kSetPalEntries = 0x0037,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kRestoreDc = 0x0127,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSelectPalette = 0x0234,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kOffsetWindowOrg = 0x020F,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kOffsetClipRgn = 0x0220,
    kFillRegion = 0x0228,
    kCreatePen = 0x02FA,
    kCreateFont = 0x02FB,
    kCreateBrush = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kFrameRegion = 0x0429,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;

quint16 u16At(QByteArrayView b, qsizetype at) {
    return platform::loadLe16(b.data() + at);
}
quint32 u32At(QByteArrayView b, qsizetype at) {
    return platform::loadLe32(b.data() + at);
}

// The headers and the record frame: an optional placeable header, the metafile header, records
// of at least three words that lie inside the file, an end record last. Calls visit(function,
// at, size in bytes) for each record. The header's own total size is not trusted: producers
// count the placeable header in it or not.
template <typename Visit> bool walkRecords(QByteArrayView bytes, Visit&& visit) {
    qsizetype at = 0;
    if (bytes.size() >= 22 && u32At(bytes, 0) == kPlaceableKey)
        at = 22;
    if (at + 18 > bytes.size())
        return false;
    const quint16 type = u16At(bytes, at), headerWords = u16At(bytes, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    at += 18;
    while (at + 6 <= bytes.size()) {
        const quint64 size = quint64(u32At(bytes, at)) * 2;
        const quint16 function = u16At(bytes, at + 4);
        if (size < 6 || size > quint64(bytes.size() - at))
            return false;
        if (!visit(function, at, size))
            return true;
        if (function == kEof)
            return true;
        at += qsizetype(size);
    }
    return false;
}

struct Region {
    QPainterPath path; // logical units
};
struct Palette {
    std::shared_ptr<GdiPalette> entries; // shared with the device context that selects it
};
struct Placeholder {}; // an object that draws nothing
using Object =
    std::variant<std::monostate, GdiPen, GdiBrush, GdiFont, Region, Palette, Placeholder>;

class Player {
public:
    explicit Player(GdiCanvas& canvas)
        : c_(canvas) {}
    void play(RecordReader& r, quint16 function);

private:
    // Parameters are 16-bit words after the six bytes of size and function.
    qint16 p(RecordReader& r, int word) { return r.i16(6 + quint64(word) * 2); }
    QPointF pointAt(RecordReader& r, int word) { return QPointF(p(r, word + 1), p(r, word)); }
    // Rectangles are stored bottom, right, top, left.
    QRectF rectAt(RecordReader& r, int word) {
        return QRectF(QPointF(p(r, word + 3), p(r, word + 2)), QPointF(p(r, word + 1), p(r, word)));
    }
    QPolygonF points(RecordReader& r, quint64 at, quint32 count);
    void add(Object object);
    void select(quint16 index);
    void text(RecordReader& r, QPointF at, quint64 textAt, quint32 count, quint64 dxAt,
              const QRectF& box, bool opaque);
    void blit(RecordReader& r, quint16 function);
    Region region(RecordReader& r);
    void palette(RecordReader& r, quint16 function);
    QImage dib(RecordReader& r, quint64 at, quint16 usage);

    GdiCanvas& c_;
    std::vector<Object> objects_;
    GdiFont font_;
    std::shared_ptr<GdiPalette> palette_; // the selected one, which SETPALENTRIES changes
};

QPolygonF Player::points(RecordReader& r, quint64 at, quint32 count) {
    QPolygonF polygon;
    if (!r.fitsArray(at, count, 4))
        return polygon;
    polygon.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        polygon << r.pointS(at + quint64(i) * 4);
    return polygon;
}

// A new object takes the lowest free slot of the table.
void Player::add(Object object) {
    constexpr std::size_t kMaxObjects = 65535;
    for (auto& slot : objects_)
        if (std::holds_alternative<std::monostate>(slot)) {
            slot = std::move(object);
            return;
        }
    if (objects_.size() < kMaxObjects)
        objects_.push_back(std::move(object));
}

void Player::select(quint16 index) {
    if (index >= objects_.size())
        return;
    c_.select(objects_[index], font_);
}

void Player::text(RecordReader& r, QPointF at, quint64 textAt, quint32 count, quint64 dxAt,
                  const QRectF& box, bool opaque) {
    if (!r.fits(textAt, count))
        return;
    QString string = decodeFontText(r.bytes(textAt, count), font_.charSet);
    chopTrailingZeros(string);
    std::vector<double> advances;
    // Advances follow the text when the record has room for them, one per byte; a multi-byte
    // code page gives fewer characters than bytes, and then they are not used.
    if (dxAt != 0 && r.fitsArray(dxAt, count, 2) && qsizetype(count) == string.size())
        for (quint32 i = 0; i < count; ++i)
            advances.push_back(r.i16(dxAt + quint64(i) * 2));
    c_.text(at, string, advances, box, opaque);
}

// A region object: a header with its bounds, then scans of x pairs, in logical units. The
// format gives its object count four bytes; libUEMF, whose test files its own renderer draws,
// writes two, and then the region's size (the record's rest) stands one word earlier: the size
// tells which. The rectangles are joined as a QRegion: joining them as paths costs without bound.
Region Player::region(RecordReader& r) {
    Region region;
    QRegion joined;
    constexpr quint32 kMaxRects = 4096;
    quint32 rects = 0;
    const quint64 shift = r.u16(6 + 6) == r.size() - 6 ? 2 : 0; // the short header
    const quint16 scans = r.u16(6 + 10 - shift);
    const int boundsWord = shift ? 6 : 7;
    quint64 at = 6 + 22 - shift;
    for (quint32 s = 0; s < scans && !r.bad(); ++s) {
        const quint16 count = r.u16(at), top = r.u16(at + 2), bottom = r.u16(at + 4);
        if (r.bad() || !r.fitsArray(at + 6, count, 2))
            break;
        for (quint32 i = 0; i + 1 < count; i += 2) {
            const double left = qint16(r.u16(at + 6 + quint64(i) * 2));
            const double right = qint16(r.u16(at + 8 + quint64(i) * 2));
            if (++rects > kMaxRects) { // more than any drawing needs: the region's bounds
                Region bounds;
                bounds.path.addRect(QRectF(QPointF(p(r, boundsWord), p(r, boundsWord + 1)),
                                           QPointF(p(r, boundsWord + 2), p(r, boundsWord + 3))));
                return bounds;
            }
            joined += QRectF(QPointF(left, qint16(top)), QPointF(right, qint16(bottom)))
                          .normalized()
                          .toRect();
        }
        at += 6 + quint64(count) * 2 + 2;
    }
    region.path.addRegion(joined);
    return region;
}

// CREATEPALETTE (version, count, entries) and SETPALENTRIES (first, count, entries, into the
// selected palette): entries of red, green, blue and flags. SELECTPALETTE (object).
void Player::palette(RecordReader& r, quint16 function) {
    if (function == kSelectPalette) {
        const quint16 index = r.u16(6);
        const Palette* found =
            index < objects_.size() ? std::get_if<Palette>(&objects_[index]) : nullptr;
        palette_ = found ? found->entries : nullptr;
        c_.selectPalette(palette_);
        return;
    }
    const bool create = function == kCreatePalette;
    const quint32 first = create ? 0 : r.u16(6), count = r.u16(8);
    if (r.bad() || !r.fitsArray(10, count, 4))
        return;
    std::shared_ptr<GdiPalette> entries = create ? std::make_shared<GdiPalette>() : palette_;
    if (create)
        add(Palette{entries});
    if (!entries)
        return;
    if (entries->size() < first + count)
        entries->resize(first + count, qRgb(0, 0, 0));
    for (quint32 i = 0; i < count; ++i)
        (*entries)[first + i] = r.colorRef(10 + quint64(i) * 4).rgb();
}

// A bitmap info and its bits, one after the other to the end of the record; with DIB_PAL_COLORS
// (usage 1) its table holds indices into the selected palette.
QImage Player::dib(RecordReader& r, quint64 at, quint16 usage) {
    const quint32 headerSize = r.u32(at);
    if (r.bad() || headerSize < 12 || headerSize > r.size() || !r.fits(at, headerSize))
        return {};
    const qsizetype colours = dibTableEntries(r.bytes(at, headerSize));
    const bool masks = headerSize == 40 && r.u32(at + 16) == 3;
    const quint64 entrySize = usage == 1 ? 2 : headerSize == 12 ? 3 : 4;
    const quint64 infoSize = headerSize + (masks ? 12 : 0) + quint64(colours) * entrySize;
    if (r.bad() || !r.fits(at, infoSize))
        return {};
    const QByteArrayView info = r.bytes(at, infoSize);
    const QByteArrayView bits = r.bytes(at + infoSize, r.size() - at - infoSize);
    return usage == 1 ? decodeDib(withPaletteColours(info, c_.palette()), bits)
                      : decodeDib(info, bits);
}

void Player::blit(RecordReader& r, quint16 function) {
    const quint32 rop = r.u32(6);
    const quint64 words = r.size() / 2;
    QRectF target, source;
    quint64 dibAt = 0;
    // Parameters in the order of the format, the rop being words 0 and 1.
    switch (function) {
    case kDibBitBlt:
        if (words == 12) { // no bitmap: ySrc, xSrc, reserved, height, width, yDst, xDst
            target = QRectF(p(r, 8), p(r, 7), p(r, 6), p(r, 5));
        } else { // ySrc, xSrc, height, width, yDst, xDst, bitmap
            target = QRectF(p(r, 7), p(r, 6), p(r, 5), p(r, 4));
            source = QRectF(p(r, 3), p(r, 2), target.width(), target.height());
            dibAt = 6 + 16;
        }
        break;
    case kDibStretchBlt:
        if (words == 14) { // srcHeight, srcWidth, ySrc, xSrc, reserved, destHeight, ..., xDst
            target = QRectF(p(r, 10), p(r, 9), p(r, 8), p(r, 7));
        } else { // srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDst, xDst, bitmap
            target = QRectF(p(r, 9), p(r, 8), p(r, 7), p(r, 6));
            source = QRectF(p(r, 5), p(r, 4), p(r, 3), p(r, 2));
            dibAt = 6 + 20;
        }
        break;
    case kStretchDib: // usage, srcHeight, srcWidth, ySrc, xSrc, destHeight, ..., xDst, bitmap
        target = QRectF(p(r, 10), p(r, 9), p(r, 8), p(r, 7));
        source = QRectF(p(r, 6), p(r, 5), p(r, 4), p(r, 3));
        dibAt = 6 + 22;
        break;
    case kSetDibToDev: // usage, scans, start, yDib, xDib, height, width, yDest, xDest, bitmap
        target = QRectF(p(r, 8), p(r, 7), p(r, 6), p(r, 5));
        source = QRectF(p(r, 4), p(r, 3), p(r, 6), p(r, 5));
        dibAt = 6 + 18;
        break;
    default: // PATBLT: height, width, y, x
        target = QRectF(p(r, 5), p(r, 4), p(r, 3), p(r, 2));
        break;
    }
    if (r.bad())
        return;
    if (dibAt == 0) {
        c_.fillByRop(target, rop);
        return;
    }
    const quint16 usage = function == kStretchDib    ? quint16(p(r, 2))
                          : function == kSetDibToDev ? quint16(p(r, 0))
                                                     : 0;
    QImage image = dib(r, dibAt, usage);
    if (image.isNull())
        return;
    const quint32 headerSize = r.u32(dibAt);
    if (function == kStretchDib || function == kSetDibToDev) {
        const bool bottomUp = headerSize == 12 || r.i32(dibAt + 8) > 0;
        if (bottomUp)
            source.moveTop(image.height() - source.top() - source.height());
    }
    BlitMode mode;
    mode.rop = function == kSetDibToDev ? 0x00CC0020 : rop; // SETDIBTODEV has no operation
    c_.blit(target, image, source, mode);
}

void Player::play(RecordReader& r, quint16 function) {
    switch (function) {
    case kSaveDc:
        c_.save();
        break;
    case kRestoreDc:
        c_.restore(p(r, 0));
        break;
    case kSetBkMode:
        c_.setBkMode(p(r, 0));
        break;
    case kSetMapMode: // the picture is stretched over its box whatever mode it sets
        break;
    case kSetPolyFillMode:
        c_.setPolyFillMode(p(r, 0));
        break;
    case kSetTextAlign:
        c_.setTextAlign(quint16(p(r, 0)));
        break;
    case kSetBkColor:
        c_.setBkColor(r.colorRef(6), r.paletteIndex(6));
        break;
    case kSetTextColor:
        c_.setTextColor(r.colorRef(6), r.paletteIndex(6));
        break;
    case kSetWindowOrg:
        c_.setWindowOrg(pointAt(r, 0));
        break;
    case kSetWindowExt:
        c_.setWindowExt(QSizeF(p(r, 1), p(r, 0)));
        break;
    case kOffsetWindowOrg:
        c_.offsetWindowOrg(pointAt(r, 0));
        break;
    case kScaleWindowExt: // yDenom, yNum, xDenom, xNum
        c_.scaleWindowExt(p(r, 3), p(r, 2), p(r, 1), p(r, 0));
        break;
    case kMoveTo:
        c_.moveTo(pointAt(r, 0));
        break;
    case kLineTo:
        c_.lineTo(pointAt(r, 0));
        break;
    case kOffsetClipRgn:
        c_.offsetClip(pointAt(r, 0));
        break;
    case kExcludeClipRect:
        c_.excludeClipRect(rectAt(r, 0));
        break;
    case kIntersectClipRect:
        c_.intersectClipRect(rectAt(r, 0));
        break;
    case kEllipse:
        c_.ellipse(rectAt(r, 0));
        break;
    case kRectangle:
        c_.rectangle(rectAt(r, 0));
        break;
    case kRoundRect: // height, width, then the rectangle
        c_.rectangle(rectAt(r, 2), QSizeF(p(r, 1), p(r, 0)));
        break;
    case kArc:
    case kChord:
    case kPie: // yEnd, xEnd, yStart, xStart, then the rectangle
        c_.arc(rectAt(r, 4), pointAt(r, 2), pointAt(r, 0),
               function == kArc     ? GdiCanvas::ArcKind::Arc
               : function == kChord ? GdiCanvas::ArcKind::Chord
                                    : GdiCanvas::ArcKind::Pie);
        break;
    case kSetPixel:
        c_.pixel(pointAt(r, 2), r.colorRef(6));
        break;
    case kPolygon:
    case kPolyline: {
        const quint16 count = r.u16(6);
        const QPolygonF polygon = points(r, 8, count);
        if (r.bad() || polygon.isEmpty())
            break;
        if (function == kPolygon)
            c_.polygons({polygon});
        else
            c_.polyline(polygon, false);
        break;
    }
    case kPolyPolygon: {
        const quint16 polys = r.u16(6);
        if (r.bad() || !r.fitsArray(8, polys, 2))
            break;
        quint64 at = 8 + quint64(polys) * 2;
        std::vector<QPolygonF> all;
        for (quint32 i = 0; i < polys; ++i) {
            const quint16 count = r.u16(8 + quint64(i) * 2);
            if (!r.fitsArray(at, count, 4))
                return;
            all.push_back(points(r, at, count));
            at += quint64(count) * 4;
        }
        c_.polygons(all);
        break;
    }
    case kCreatePen: // style, width (x, y), colour
    {
        GdiPen pen = penOf(r.u16(6), p(r, 1), r.colorRef(12));
        pen.paletteIndex = r.paletteIndex(12);
        add(pen);
    } break;
    case kCreateBrush: {
        GdiBrush b;
        const quint16 style = r.u16(6);
        b.color = r.colorRef(8);
        b.paletteIndex = r.paletteIndex(8);
        if (style == 1)
            b.none = true;
        else if (style == 2)
            b.style = hatchOf(r.u16(12));
        add(b);
        break;
    }
    case kDibCreatePatternBrush: { // style, usage, bitmap
        GdiBrush b;
        b.pattern = dib(r, 10, r.u16(8));
        if (b.pattern.isNull())
            b.color = Qt::black;
        add(b);
        break;
    }
    case kCreateFont: {
        GdiFont f;
        f.height = p(r, 0);
        f.width = p(r, 1);
        f.escapement = p(r, 2);
        f.weight = p(r, 4);
        f.italic = r.u8(16);
        f.underline = r.u8(17);
        f.strikeOut = r.u8(18);
        f.charSet = r.u8(19);
        QByteArray face;
        for (quint64 i = 0; i < 32 && r.fits(24 + i, 1); ++i) {
            const char ch = char(r.u8(24 + i));
            if (ch == 0)
                break;
            face += ch;
        }
        f.face = decodeFontText(face, f.charSet);
        add(f);
        break;
    }
    case kCreateRegion:
        add(region(r));
        break;
    case kCreatePalette:
    case kSetPalEntries:
    case kSelectPalette:
        palette(r, function);
        break;
    case kRealizePalette: // the logical palette is the device's: nothing to map
        break;
    case kSetRop2:
        c_.setRop2(p(r, 0));
        break;
    case kCreatePatternBrush:
        add(Placeholder{});
        break;
    case kSelectObject:
        select(r.u16(6));
        break;
    case kDeleteObject: {
        const quint16 index = r.u16(6);
        if (index < objects_.size())
            objects_[index] = std::monostate{};
        break;
    }
    case kSelectClipRegion: {
        const quint16 index = r.u16(6);
        const Region* found =
            index < objects_.size() ? std::get_if<Region>(&objects_[index]) : nullptr;
        if (found)
            c_.selectClipPath(found->path, 5);
        else
            c_.resetClip();
        break;
    }
    case kFillRegion: { // region, brush
        const quint16 region = r.u16(6), brush = r.u16(8);
        if (region < objects_.size() && brush < objects_.size())
            if (const auto* found = std::get_if<Region>(&objects_[region]))
                if (const auto* b = std::get_if<GdiBrush>(&objects_[brush]))
                    c_.fillWith(found->path, *b);
        break;
    }
    case kTextOut: { // count, text (padded to a word), y, x
        const quint16 count = r.u16(6);
        const quint64 padded = (quint64(count) + 1) & ~quint64(1);
        const QPointF at(r.i16(8 + padded + 2), r.i16(8 + padded));
        if (!r.bad())
            text(r, at, 8, count, 0, {}, false);
        break;
    }
    case kExtTextOut: { // y, x, count, options, [rectangle], text, [advances]
        constexpr quint16 kOpaque = 0x2, kClipped = 0x4;
        const QPointF at = pointAt(r, 0);
        const quint16 count = r.u16(10), options = r.u16(12);
        quint64 textAt = 14;
        QRectF box;
        if (options & (kOpaque | kClipped)) {
            box = QRectF(QPointF(r.i16(14), r.i16(16)), QPointF(r.i16(18), r.i16(20)));
            textAt = 22;
        }
        if (r.bad())
            break;
        const quint64 dxAt = textAt + ((quint64(count) + 1) & ~quint64(1));
        text(r, at, textAt, count, dxAt, box, (options & kOpaque) != 0);
        break;
    }
    case kPatBlt:
    case kDibBitBlt:
    case kDibStretchBlt:
    case kStretchDib:
    case kSetDibToDev:
        blit(r, function);
        break;
    default: // palettes, escapes, raster operations, floods: nothing that the corpus needs
        break;
    }
}

// What the drawing records reach, in logical units: their points, corners and text positions.
std::optional<QRectF> drawnBounds(QByteArrayView bytes) {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    const auto add = [&](double x, double y) {
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x) : x;
        top = any ? std::min(top, y) : y;
        bottom = any ? std::max(bottom, y) : y;
        any = true;
    };
    walkRecords(bytes, [&](quint16 function, qsizetype at, quint64 length) {
        RecordReader r(bytes.data() + at, length);
        const auto word = [&](int i) { return double(r.i16(6 + quint64(i) * 2)); };
        // Points stored y first, x after; rectangles bottom, right, top, left.
        const auto point = [&](int i) { add(word(i + 1), word(i)); };
        const auto rect = [&](int i) {
            point(i);
            point(i + 2);
        };
        const auto list = [&](quint64 from, quint32 count) {
            for (quint32 i = 0; i < count && r.fits(from + quint64(i) * 4, 4); ++i)
                add(r.i16(from + quint64(i) * 4), r.i16(from + quint64(i) * 4 + 2));
        };
        switch (function) {
        case kMoveTo:
        case kLineTo:
        case kExtTextOut:
            point(0);
            break;
        case kSetPixel:
            point(2);
            break;
        case kRectangle:
        case kEllipse:
        case kIntersectClipRect:
            rect(0);
            break;
        case kRoundRect:
            rect(2);
            break;
        case kArc:
        case kPie:
        case kChord:
            rect(4);
            break;
        case kPolygon:
        case kPolyline:
            list(8, r.u16(6));
            break;
        case kPolyPolygon: {
            const quint16 polys = r.u16(6);
            quint32 total = 0;
            for (quint32 i = 0; i < polys && r.fits(8 + quint64(i) * 2, 2); ++i)
                total += r.u16(8 + quint64(i) * 2);
            list(8 + quint64(polys) * 2, total);
            break;
        }
        case kPatBlt: // height, width, y, x after the operation
            add(word(5), word(4));
            add(word(5) + word(3), word(4) + word(2));
            break;
        case kStretchDib:
        case kSetDibToDev:
            add(word(function == kStretchDib ? 10 : 8), word(function == kStretchDib ? 9 : 7));
            add(word(function == kStretchDib ? 10 : 8) + word(function == kStretchDib ? 8 : 6),
                word(function == kStretchDib ? 9 : 7) + word(function == kStretchDib ? 7 : 5));
            break;
        default:
            break;
        }
        return true;
    });
    if (!any)
        return std::nullopt;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The window that the picture's box shows: the placeable header's box, or else the window
// records (the first origin and extent), or else what the picture draws (as Windows imports a
// metafile without either); never an empty or negative extent of its own making.
QRectF windowOf(QByteArrayView bytes, QSize size) {
    if (bytes.size() >= 22 && u32At(bytes, 0) == kPlaceableKey) {
        const auto s16 = [&](qsizetype at) { return double(qint16(u16At(bytes, at))); };
        const QRectF box = QRectF(QPointF(s16(6), s16(8)), QPointF(s16(10), s16(12))).normalized();
        if (box.width() > 0 && box.height() > 0)
            return box;
    }
    QPointF org;
    QSizeF ext;
    bool haveOrg = false, haveExt = false;
    walkRecords(bytes, [&](quint16 function, qsizetype at, quint64 length) {
        RecordReader r(bytes.data() + at, length);
        if (function == kSetWindowOrg && !haveOrg) {
            org = QPointF(r.i16(8), r.i16(6));
            haveOrg = !r.bad();
        }
        if (function == kSetWindowExt && !haveExt) {
            ext = QSizeF(r.i16(8), r.i16(6));
            haveExt = !r.bad() && ext.width() != 0 && ext.height() != 0;
        }
        return !haveExt;
    });
    if (haveExt)
        return QRectF(org, ext);
    const std::optional<QRectF> drawn = drawnBounds(bytes);
    if (!drawn)
        return QRectF(QPointF(0, 0), QSizeF(size));
    if (drawn->width() > 0 && drawn->height() > 0)
        return *drawn;
    // A line or a point alone: a square window of one unit or more around it.
    const double side = std::max({drawn->width(), drawn->height(), 1.0});
    return QRectF(drawn->center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

} // namespace

bool wmfMayDrawText(QByteArrayView bytes) {
    bool text = false;
    const bool whole = walkRecords(bytes, [&](quint16 function, qsizetype, quint64) {
        text = function == kTextOut || function == kExtTextOut;
        return !text;
    });
    return text || !whole;
}

QImage renderWmf(QByteArrayView bytes, QSize size) {
    if (size.isEmpty() || !walkRecords(bytes, [](quint16, qsizetype, quint64) { return true; }))
        return {};
    const QRectF window = windowOf(bytes, size);
    QImage image = blankPicture(size);
    {
        // The image is the device; the window maps onto all of it.
        GdiCanvas canvas(image, QRectF(QPointF(0, 0), QSizeF(size)), 96 / 25.4, 96 / 25.4);
        canvas.setMapMode(8);
        canvas.setViewportExt(QSizeF(size));
        canvas.setWindowOrg(window.topLeft());
        canvas.setWindowExt(window.size());
        Player player(canvas);
        walkRecords(bytes, [&](quint16 function, qsizetype at, quint64 length) {
            return playRecord(player, bytes, function, at, length);
        });
    }
    return image;
}

} // namespace metafile
