// EMF: our own player. The record frame is checked first (a header, records that lie inside the
// file, an end record); then each record is read through a bounded reader and played on a GDI
// device context over QPainter. Records that no producer of the corpus writes are skipped. The
// EMF+ records in comment records go to the EMF+ player (metafile/EmfPlusPlayer.h), which also
// says which EMF records still play in a file drawn from EMF+.

#include "metafile/Dib.h"
#include "metafile/EmfPlusPlayer.h"
#include "metafile/EmfRecords.h"
#include "metafile/FontText.h"
#include "metafile/GdiCanvas.h"
#include "metafile/MetafileRender.h"
#include "platform/ByteReader.h"

#include <QRegion>

#include <cmath>
#include <memory>
#include <variant>
#include <vector>

namespace metafile {
namespace {

// Checks an EMF file's chain of records, then plays it on a canvas to make an image. walkRecords()
// carries control: renderEmf() runs it once to validate the whole file and again to hand each
// record, through a bounded reader, to Player::play(). The player reads fields at fixed offsets,
// keeps created pens, brushes, fonts and palettes in an indexed table, and passes drawing and
// state changes to the canvas. Comment records go to an EMF+ player that shares this canvas and
// decides whether other records still play. emfMayDrawText() uses the same walk to look for text.
enum : quint32 {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExt = 9,
    kSetWindowOrg = 10,
    kSetViewportExt = 11,
    kSetViewportOrg = 12,
    kEof = 14,
    kSetPixel = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kOffsetClipRgn = 26,
    kMoveTo = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExt = 31,
    kScaleWindowExt = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrush = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kSelectPalette = 48,
    kCreatePalette = 49,
    kSetPaletteEntries = 50,
    kRealizePalette = 52,
    kLineTo = 54,
    kArcTo = 55,
    kSetArcDirection = 57,
    kSetMiterLimit = 58,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kComment = 70,
    kFillRgn = 71,
    kPaintRgn = 74,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kMaskBlt = 78,
    kSetDiBitsToDevice = 80,
    kStretchDiBits = 81,
    kCreateFont = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrush = 94,
    kExtCreatePen = 95,
    kPolyTextOutA = 96,
    kPolyTextOutW = 97,
    kSmallTextOut = 108,
    kAlphaBlend = 114,
    kTransparentBlt = 116,
    kGradientFill = 118,
};

constexpr quint32 kSignature = 0x464D4520; // " EMF"

// Does no bounds check: the caller must know that four bytes lie at this offset.
quint32 u32At(QByteArrayView b, qsizetype at) {
    return platform::loadLe32(b.data() + at);
}

// The record frame: a header record first, every record at least 8 bytes, a whole number of
// words, inside the file, an end-of-file record last. Calls visit(type, at, size) for each.
template <typename Visit> bool walkRecords(QByteArrayView bytes, Visit&& visit) {
    // The 88-byte minimum comes first because the reads at 0, 4 and 40 depend on it.
    if (bytes.size() < 88 || u32At(bytes, 0) != kHeader || u32At(bytes, 40) != kSignature)
        return false;
    if (u32At(bytes, 4) < 88)
        return false;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        const quint32 type = u32At(bytes, at), size = u32At(bytes, at + 4);
        // A size of at least 8 makes the walk advance, so a zero size cannot loop forever. The
        // subtraction cannot go negative, since the loop condition has just shown that 8 bytes
        // remain.
        if (size < 8 || size % 4 != 0 || size > quint64(bytes.size() - at))
            return false;
        // A visitor that returns false ends the walk with success, and the records after it stay
        // unchecked. Records before a malformed one have already been visited when the walk
        // returns false, so a caller that must not act on a broken file has to walk it once
        // beforehand.
        if (!visit(type, at, size))
            return true;
        at += size;
        // The end record is visited too. Bytes after it are ignored, whereas running out of bytes
        // without meeting it makes the file invalid.
        if (type == kEof)
            return true;
    }
    return false;
}

// A brush from LOGBRUSH fields: solid, null or hatched.
GdiBrush brushOf(quint32 style, QColor color, quint32 hatch) {
    GdiBrush b;
    b.color = color;
    if (style == 1) // BS_NULL
        b.none = true;
    else if (style == 2) // BS_HATCHED
        b.style = hatchOf(hatch);
    return b;
}

// A logical palette, shared with the device context that selects it.
struct Palette {
    std::shared_ptr<GdiPalette> entries;
};

// A stock object (GetStockObject's index with the top bit set in a selection).
using Object = std::variant<std::monostate, GdiPen, GdiBrush, GdiFont, Palette>;

// Indices 0 to 5 are brushes, 6 to 8 pens and the listed ones from 10 on fonts. An index without a
// case, such as 9 or 15, gives an empty object.
Object stockObject(quint32 index) {
    const auto solid = [](QColor c) {
        GdiBrush b;
        b.color = c;
        return b;
    };
    switch (index) {
    case 0:
        return solid(Qt::white);
    case 1:
        return solid(QColor(192, 192, 192));
    case 2:
        return solid(QColor(128, 128, 128));
    case 3:
        return solid(QColor(64, 64, 64));
    case 4:
        return solid(Qt::black);
    case 5: {
        GdiBrush b;
        b.none = true;
        return b;
    }
    case 6:
        return penOf(0, 0, Qt::white);
    case 7:
        return penOf(0, 0, Qt::black);
    case 8:
        // Pen style 5 is PS_NULL, the pen that draws no line.
        return penOf(5, 0, Qt::black);
    case 10:
    case 11:
    case 16: {
        GdiFont f;
        f.face = QStringLiteral("Liberation Mono");
        return f;
    }
    case 12:
    case 13:
    case 14:
    case 17:
        return GdiFont{};
    default:
        return std::monostate{};
    }
}

struct Header {
    QRectF frame; // device units
    // These stand when the header gives no usable device size: 96 units an inch, about 3.78 a
    // millimetre.
    double devicePerMmX = 96 / 25.4, devicePerMmY = 96 / 25.4;
};

// The header's own fields lie in its first 88 bytes; what follows (extensions, the description)
// is not needed to draw. The frame is given in 0.01 mm; the bounds, in device units, stand in
// for a frame that is empty.
bool readHeader(QByteArrayView bytes, Header& h) {
    RecordReader r(bytes.data(), u32At(bytes, 4));
    const QRectF bounds = r.rectL(8), frame = r.rectL(24);
    const double devX = r.i32(72), devY = r.i32(76), mmX = r.i32(80), mmY = r.i32(84);
    if (r.bad())
        return false;
    // Both axes are replaced together or not at all, so a zero in one field cannot cause a
    // division by zero or leave mismatched scales.
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
        h.devicePerMmX = devX / mmX;
        h.devicePerMmY = devY / mmY;
    }
    // The frame goes from hundredths of a millimetre to device units: with 1920 units over 508 mm
    // the scale is about 3.78, and a width of 21000 becomes about 794.
    h.frame = QRectF(frame.left() * h.devicePerMmX / 100, frame.top() * h.devicePerMmY / 100,
                     frame.width() * h.devicePerMmX / 100, frame.height() * h.devicePerMmY / 100);
    // The bounds include their last row and column, so edges 0 and 99 make a width of 100. The
    // negated tests send NaN here too.
    if (!(h.frame.width() > 0) || !(h.frame.height() > 0))
        h.frame = QRectF(bounds.left(), bounds.top(), bounds.width() + 1, bounds.height() + 1);
    return h.frame.width() > 0 && h.frame.height() > 0 && std::isfinite(h.frame.width()) &&
           std::isfinite(h.frame.height());
}

// Holds the state that lasts between records: the object table, the font and the EMF+ player. The
// canvas is held by reference and must outlive the player.
class Player {
public:
    Player(GdiCanvas& canvas)
        : c_(canvas)
        , plus_(canvas) {}
    void play(RecordReader& r, quint32 type);

private:
    QPolygonF points(RecordReader& r, quint64 countAt, quint64 pointsAt, bool small);
    std::vector<QPolygonF> polyPolygon(RecordReader& r, bool small);
    QImage dib(RecordReader& r, quint64 infoAt, quint64 bitsAt, quint32 usage = 0);
    void palette(RecordReader& r, quint32 type);
    QPainterPath region(RecordReader& r, quint64 at, quint64 length);
    void text(RecordReader& r, bool wide);
    void smallText(RecordReader& r);
    void blit(RecordReader& r, quint32 type);
    void gradient(RecordReader& r);
    void store(quint32 index, Object object);
    void select(quint32 index);

    GdiCanvas& c_;
    EmfPlusPlayer plus_;
    // Indexed by the object numbers in the file. A slot never filled, or emptied by a delete
    // record, holds monostate.
    std::vector<Object> objects_;
    // Passed to the canvas with each selection; its charSet then tells how byte strings are
    // decoded.
    GdiFont font_;
};

// The count is checked against the record before memory is reserved, so a huge count costs nothing
// and yields an empty polygon. Three 16-bit points at 28 take 12 bytes and end at 40.
QPolygonF Player::points(RecordReader& r, quint64 countAt, quint64 pointsAt, bool small) {
    const quint32 count = r.u32(countAt);
    const quint64 size = small ? 4 : 8;
    QPolygonF polygon;
    if (r.bad() || !r.fitsArray(pointsAt, count, size))
        return polygon;
    polygon.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        polygon << (small ? r.pointS(pointsAt + i * size) : r.pointL(pointsAt + i * size));
    return polygon;
}

// The counts of the polygons start at 32 and one shared run of points follows them. With 2
// polygons of 3 and 4 points in 16-bit form, the points start at 40 and the second polygon at 40 +
// 3 * 4 = 52.
std::vector<QPolygonF> Player::polyPolygon(RecordReader& r, bool small) {
    const quint32 polys = r.u32(24), total = r.u32(28);
    const quint64 size = small ? 4 : 8;
    std::vector<QPolygonF> out;
    if (r.bad() || !r.fitsArray(32, polys, 4))
        return out;
    const quint64 pointsAt = 32 + quint64(polys) * 4;
    if (!r.fitsArray(pointsAt, total, size))
        return out;
    quint64 next = 0;
    for (quint32 p = 0; p < polys; ++p) {
        const quint32 count = r.u32(32 + quint64(p) * 4);
        // next never exceeds total, so the subtraction cannot wrap. Counts that add up to more
        // than total discard the whole set, including polygons already read.
        if (count > total - next)
            return {};
        QPolygonF polygon;
        polygon.reserve(count);
        for (quint32 i = 0; i < count; ++i, ++next)
            polygon << (small ? r.pointS(pointsAt + next * size)
                              : r.pointL(pointsAt + next * size));
        out.push_back(std::move(polygon));
    }
    return out;
}

// A bitmap given by (offset, length) pairs of its header and its bits, relative to the record;
// with DIB_PAL_COLORS (usage 1) its table indexes the selected palette.
QImage Player::dib(RecordReader& r, quint64 infoAt, quint64 bitsAt, quint32 usage) {
    const quint32 offInfo = r.u32(infoAt), cbInfo = r.u32(infoAt + 4);
    const quint32 offBits = r.u32(bitsAt), cbBits = r.u32(bitsAt + 4);
    // A header of zero bytes means the record carries no bitmap. The caller gets a null image for
    // that as well as for ranges outside the record.
    if (r.bad() || cbInfo == 0 || !r.fits(offInfo, cbInfo) || !r.fits(offBits, cbBits))
        return {};
    if (usage == 1)
        return decodeDib(withPaletteColours(r.bytes(offInfo, cbInfo), c_.palette()),
                         r.bytes(offBits, cbBits));
    return decodeDib(r.bytes(offInfo, cbInfo), r.bytes(offBits, cbBits));
}

// CREATEPALETTE (object, version, count, entries), SETPALETTEENTRIES (object, first, count,
// entries), SELECTPALETTE (object): entries of red, green, blue and flags.
void Player::palette(RecordReader& r, quint32 type) {
    constexpr quint32 kMaxEntries = 65536;
    const quint32 index = r.u32(8);
    if (r.bad())
        return;
    if (type == kSelectPalette) {
        // An index past the table or a slot of another kind counts as no palette. Stock indices
        // have the top bit set and so land past the table as well.
        const Palette* found =
            index < objects_.size() ? std::get_if<Palette>(&objects_[index]) : nullptr;
        c_.selectPalette(found ? found->entries : nullptr); // a stock palette: the default
        return;
    }
    const bool create = type == kCreatePalette;
    const quint32 first = create ? 0 : r.u32(12);
    // The two layouts differ: creation has a 16-bit version at 12 and a 16-bit count at 14, while
    // setting entries has a 32-bit first index and a 32-bit count.
    const quint32 count = create ? r.u16(14) : r.u32(16);
    const quint64 at = create ? 16 : 20;
    // With both values limited to 65536, first + count cannot overflow 32 bits below.
    if (r.bad() || count > kMaxEntries || first > kMaxEntries || !r.fitsArray(at, count, 4))
        return;
    std::shared_ptr<GdiPalette> entries;
    if (create) {
        entries = std::make_shared<GdiPalette>();
        // Storing before the entries are read is fine because the slot and the local pointer share
        // one palette, which the loop below fills.
        store(index, Palette{entries});
    } else if (index < objects_.size()) {
        if (const Palette* found = std::get_if<Palette>(&objects_[index]))
            entries = found->entries;
    }
    if (!entries)
        return;
    // A range beyond the end grows the palette and leaves a black gap: 16 entries, then 4 set from
    // index 20, give 24 entries with 16 to 19 black.
    if (entries->size() < first + count)
        entries->resize(first + count, qRgb(0, 0, 0));
    for (quint32 i = 0; i < count; ++i)
        (*entries)[first + i] = r.colorRef(at + quint64(i) * 4).rgb();
}

// RGNDATA: a 32-byte header and its rectangles, in device units.
QPainterPath Player::region(RecordReader& r, quint64 at, quint64 length) {
    QPainterPath path;
    const quint32 count = r.u32(at + 8);
    if (r.bad() || length < 32 || !r.fits(at, length) || !r.fitsArray(at + 32, count, 16) ||
        32 + quint64(count) * 16 > length)
        return path;
    // Joined as a QRegion: joining rectangles as paths costs without bound. A region of more
    // rectangles than any drawing needs stands as its bounds.
    constexpr quint32 kMaxRects = 4096;
    if (count > kMaxRects) {
        // The bounds lie in the last 16 bytes of the region's header, ahead of the first rectangle
        // at 32.
        path.addRect(r.rectL(at + 16).normalized());
        return path;
    }
    QRegion joined;
    for (quint32 i = 0; i < count; ++i)
        joined += r.rectL(at + 32 + quint64(i) * 16).normalized().toRect();
    path.addRegion(joined);
    return path;
}

// Index 0 is reserved in EMF for the metafile itself, so it is ignored here. The upper limit keeps
// one record from growing the table without bound, as the table is resized to the highest index
// used.
void Player::store(quint32 index, Object object) {
    constexpr quint32 kMaxObjects = 65536;
    if (index == 0 || index >= kMaxObjects)
        return;
    if (index >= objects_.size())
        objects_.resize(index + 1);
    objects_[index] = std::move(object);
}

// The top bit marks a stock object: 0x80000004 selects stock index 4, the black brush. A number
// without a slot selects an empty object.
void Player::select(quint32 index) {
    const Object object = (index & 0x80000000u)     ? stockObject(index & 0x7FFFFFFFu)
                          : index < objects_.size() ? objects_[index]
                                                    : Object{};
    c_.select(object, font_);
}

// The offsets of the string and of the advances count from the start of the record. Trailing zeros
// are chopped after decoding, so the advances, read by the record's count, can outnumber the
// characters passed on.
void Player::text(RecordReader& r, bool wide) {
    constexpr quint32 kOpaque = 0x2, kPdy = 0x2000;
    const QPointF at = r.pointL(36);
    const quint32 chars = r.u32(44), offString = r.u32(48), options = r.u32(52);
    const QRectF box = r.rectL(56);
    const quint32 offDx = r.u32(72);
    if (r.bad() || !r.fitsArray(offString, chars, wide ? 2 : 1))
        return;
    const QByteArrayView raw = r.bytes(offString, quint64(chars) * (wide ? 2 : 1));
    QString string = wide ? decodeUtf16Text(raw) : decodeFontText(raw, font_.charSet);
    chopTrailingZeros(string);
    std::vector<double> advances, rises;
    const bool pdy = options & kPdy;
    const quint64 step = pdy ? 8 : 4;
    // Advances are optional: when they are absent or do not fit, the text is still drawn, with an
    // empty list. For byte strings they are not read.
    if (offDx != 0 && wide && r.fitsArray(offDx, chars, step)) {
        advances.reserve(chars);
        for (quint32 i = 0; i < chars; ++i) {
            // With kPdy each character has a pair, its advance and its rise: character 2 reads
            // them at offDx + 16 and offDx + 20.
            advances.push_back(r.i32(offDx + i * step));
            if (pdy)
                rises.push_back(r.i32(offDx + i * step + 4));
        }
    }
    c_.text(at, string, advances, box, (options & kOpaque) != 0, rises);
}

// This record has no offset to its string: the text follows the fixed fields at 36, or at 52 when
// a 16-byte rectangle comes between.
void Player::smallText(RecordReader& r) {
    constexpr quint32 kOpaque = 0x2, kNoRect = 0x100, kSmallChars = 0x200;
    const QPointF at = r.pointL(8);
    const quint32 chars = r.u32(16), options = r.u32(20);
    QRectF box;
    quint64 textAt = 36;
    if (!(options & kNoRect)) {
        box = r.rectL(36);
        textAt = 52;
    }
    const bool small = options & kSmallChars;
    if (r.bad() || !r.fitsArray(textAt, chars, small ? 1 : 2))
        return;
    const QByteArrayView raw = r.bytes(textAt, quint64(chars) * (small ? 1 : 2));
    const QString string = small ? decodeFontText(raw, font_.charSet) : decodeUtf16Text(raw);
    // Without a rectangle there is no area to fill, so the opaque option counts only when one was
    // read. No advances are stored, hence the empty list.
    c_.text(at, string, {}, box, (options & kOpaque) && !(options & kNoRect));
}

// Collects target, source, image and mode from one of two record layouts, then draws once at the
// end. A record whose bitmap was announced but could not be decoded draws nothing; one that
// announces none fills the target by its operation.
void Player::blit(RecordReader& r, quint32 type) {
    constexpr quint32 kSrcCopy = 0x00CC0020, kAcSrcAlpha = 1;
    QRectF target, source;
    QImage image;
    BlitMode mode;
    if (type == kStretchDiBits || type == kSetDiBitsToDevice) {
        const double xs = r.i32(32), ys = r.i32(36), cxs = r.i32(40), cys = r.i32(44);
        // SETDIBITSTODEVICE has neither an operation nor a target size in these places, so it is a
        // plain copy at the source's size.
        mode.rop = type == kStretchDiBits ? r.u32(68) : kSrcCopy;
        const double cxd = type == kStretchDiBits ? r.i32(72) : cxs;
        const double cyd = type == kStretchDiBits ? r.i32(76) : cys;
        target = QRectF(r.i32(24), r.i32(28), cxd, cyd);
        image = dib(r, 48, 56, r.u32(64));
        if (image.isNull())
            return;
        // The source is counted from the bitmap's lower left corner when its rows go upwards.
        const quint32 offInfo = r.u32(48);
        // A 12-byte header is the old core form, whose rows go upwards; in the other forms a
        // positive height at offset 8 says so. For an image 100 high, a source at 10 that is 20
        // high starts at row 100 - 10 - 20 = 70 from the top.
        const bool bottomUp = r.u32(offInfo) == 12 ? true : r.i32(offInfo + 8) > 0;
        source = QRectF(xs, bottomUp ? image.height() - ys - cys : ys, cxs, cys);
    } else {
        // BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND and TRANSPARENTBLT share their first fields:
        // the target, the operation (a raster operation, the blend or the transparent colour),
        // the source's corner, its transform and colours, its bitmap; the stretching ones the
        // source's size after them.
        target = QRectF(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const bool stretch = type == kStretchBlt || type == kAlphaBlend || type == kTransparentBlt;
        if (type == kAlphaBlend) {
            mode.constantAlpha = r.u8(42);
        } else if (type == kTransparentBlt) {
            mode.transparent = r.colorRef(40).rgb();
        } else if (type == kMaskBlt) {
            // MAKEROP4: the foreground operation in the low three bytes, the background one's
            // code in the top byte.
            const quint32 rop4 = r.u32(40);
            mode.rop = rop4 & 0x00FFFFFF;
            // For 0xAACC0020 the foreground operation is 0x00CC0020 and the background one
            // 0x00AA0000: the shift by 8 moves the top byte to where a raster operation keeps its
            // code.
            mode.backgroundRop = (rop4 >> 8) & 0x00FF0000;
        } else {
            mode.rop = r.u32(40);
        }
        if (r.u32(88) != 0) { // a source bitmap
            // Per-pixel alpha is tried first when the blend asks for it. If that gives no image,
            // the ordinary decoding below still gets its chance.
            if (type == kAlphaBlend && r.u8(43) == kAcSrcAlpha) {
                const quint32 offInfo = r.u32(84), cbInfo = r.u32(88);
                const quint32 offBits = r.u32(92), cbBits = r.u32(96);
                if (!r.bad() && r.fits(offInfo, cbInfo) && r.fits(offBits, cbBits))
                    image = decodeDibWithAlpha(r.bytes(offInfo, cbInfo), r.bytes(offBits, cbBits));
            }
            if (image.isNull())
                image = dib(r, 84, 92, r.u32(80));
            if (image.isNull())
                return;
            // The source's size is read for the stretching types alone. In MASKBLT the same
            // offsets, 100 and 104, hold the mask's corner, and BITBLT's fixed fields end before
            // them.
            const double cxs = stretch ? r.i32(100) : target.width();
            const double cys = stretch ? r.i32(104) : target.height();
            source = QRectF(r.i32(44), r.i32(48), cxs, cys);
        }
        if (type == kMaskBlt && r.u32(116) != 0) {
            mode.mask = dib(r, 112, 120, r.u32(108));
            mode.maskAt = QPointF(r.i32(100), r.i32(104));
        }
    }
    // Checked after the fields have been read and before drawing, so zeros from failed reads do
    // not reach the canvas as coordinates.
    if (r.bad())
        return;
    if (image.isNull())
        c_.fillByRop(target, mode.rop);
    else
        c_.blit(target, image, source, mode);
}

// Vertices of 16 bytes start at 36 and the meshes follow them: triangles name three vertices in 12
// bytes, rectangles two in 8. Both arrays are checked before the loop, so the vertex numbers are
// what is left to check.
void Player::gradient(RecordReader& r) {
    const quint32 vertices = r.u32(24), meshes = r.u32(28), mode = r.u32(32);
    if (r.bad() || !r.fitsArray(36, vertices, 16))
        return;
    const quint64 meshAt = 36 + quint64(vertices) * 16;
    const quint64 meshSize = mode == 2 ? 12 : 8;
    if (!r.fitsArray(meshAt, meshes, meshSize))
        return;
    struct Vertex {
        QPointF at;
        QColor color;
    };
    // Returns false for a number past the vertex array, which makes the loop skip that mesh and go
    // on with the next.
    const auto vertex = [&](quint32 i, Vertex& v) {
        if (i >= vertices)
            return false;
        const quint64 at = 36 + quint64(i) * 16;
        v.at = r.pointL(at);
        // Channels have 16 bits with the 8-bit value in the high byte, so 0xFF00 becomes 255. The
        // alpha at offset 14 is not read.
        v.color = QColor(r.u16(at + 8) >> 8, r.u16(at + 10) >> 8, r.u16(at + 12) >> 8);
        return true;
    };
    for (quint32 m = 0; m < meshes; ++m) {
        const quint64 at = meshAt + quint64(m) * meshSize;
        Vertex a, b, c;
        if (mode == 2) {
            if (!vertex(r.u32(at), a) || !vertex(r.u32(at + 4), b) || !vertex(r.u32(at + 8), c))
                continue;
            // Triangles are filled with their corners' mean colour.
            const QColor mean((a.color.red() + b.color.red() + c.color.red()) / 3,
                              (a.color.green() + b.color.green() + c.color.green()) / 3,
                              (a.color.blue() + b.color.blue() + c.color.blue()) / 3);
            c_.gradientTriangle(QPolygonF({a.at, b.at, c.at}), mean);
        } else if (vertex(r.u32(at), a) && vertex(r.u32(at + 4), b)) {
            // Mode 1 runs the gradient from top to bottom; other rectangle modes run it across.
            c_.gradientRect(QRectF(a.at, b.at).normalized(), a.color, b.color, mode == 1);
        }
    }
}

// Maps a record type to canvas calls. Offsets count from the record's start, so fields begin at 8,
// after type and size. A field outside the record reads as 0, which lets simple setters go without
// a check of their own.
void Player::play(RecordReader& r, quint32 type) {
    // Comments come before the check below because they are what the EMF+ player is fed with, even
    // while it holds back ordinary EMF records.
    if (type == kComment) {
        plus_.comment(r);
        return;
    }
    if (!plus_.playsEmfRecord(type))
        return;
    switch (type) {
    case kPolyBezier:
    case kPolyBezier16:
        // A failed read gives an empty polygon, which is passed on like another. The flag tells
        // whether the curve continues from the current position.
        c_.polybezier(points(r, 24, 28, type == kPolyBezier16), false);
        break;
    case kPolyBezierTo:
    case kPolyBezierTo16:
        c_.polybezier(points(r, 24, 28, type == kPolyBezierTo16), true);
        break;
    case kPolygon:
    case kPolygon16:
        c_.polygons({points(r, 24, 28, type == kPolygon16)});
        break;
    case kPolyline:
    case kPolyline16:
        c_.polyline(points(r, 24, 28, type == kPolyline16), false);
        break;
    case kPolylineTo:
    case kPolylineTo16:
        c_.polyline(points(r, 24, 28, type == kPolylineTo16), true);
        break;
    case kPolyPolygon:
    case kPolyPolygon16:
        c_.polygons(polyPolygon(r, type == kPolyPolygon16));
        break;
    case kPolyPolyline:
    case kPolyPolyline16:
        c_.polylines(polyPolygon(r, type == kPolyPolyline16));
        break;
    case kSetWindowExt:
        c_.setWindowExt(QSizeF(r.i32(8), r.i32(12)));
        break;
    case kSetWindowOrg:
        c_.setWindowOrg(r.pointL(8));
        break;
    case kSetViewportExt:
        c_.setViewportExt(QSizeF(r.i32(8), r.i32(12)));
        break;
    case kSetViewportOrg:
        c_.setViewportOrg(r.pointL(8));
        break;
    case kScaleViewportExt:
        c_.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        break;
    case kScaleWindowExt:
        c_.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        break;
    case kSetPixel:
        c_.pixel(r.pointL(8), r.colorRef(16));
        break;
    case kSetMapMode:
        c_.setMapMode(int(r.u32(8)));
        break;
    case kSetBkMode:
        c_.setBkMode(int(r.u32(8)));
        break;
    case kSetPolyFillMode:
        c_.setPolyFillMode(int(r.u32(8)));
        break;
    case kSetTextAlign:
        c_.setTextAlign(r.u32(8));
        break;
    case kSetTextColor:
        // Colour and palette index come from the same four bytes: 05 00 00 01 gives index 5 beside
        // the colour (5, 0, 0), while a fourth byte other than 1 gives index -1.
        c_.setTextColor(r.colorRef(8), r.paletteIndex(8));
        break;
    case kSetBkColor:
        c_.setBkColor(r.colorRef(8), r.paletteIndex(8));
        break;
    case kOffsetClipRgn:
        c_.offsetClip(r.pointL(8));
        break;
    case kMoveTo:
        c_.moveTo(r.pointL(8));
        break;
    case kLineTo:
        c_.lineTo(r.pointL(8));
        break;
    case kExcludeClipRect:
        c_.excludeClipRect(r.rectL(8));
        break;
    case kIntersectClipRect:
        c_.intersectClipRect(r.rectL(8));
        break;
    case kSaveDc:
        c_.save();
        break;
    case kRestoreDc:
        c_.restore(r.i32(8));
        break;
    case kSetWorldTransform:
    case kModifyWorldTransform: {
        const QTransform t(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
        // The floats are raw bits from the file and can be NaN or infinite. One such value would
        // spread to every later coordinate through the transform, so the record is dropped.
        const bool finite = std::isfinite(t.m11()) && std::isfinite(t.m12()) &&
                            std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
                            std::isfinite(t.dx()) && std::isfinite(t.dy());
        if (!finite)
            break;
        if (type == kSetWorldTransform)
            c_.setWorldTransform(t);
        else
            c_.modifyWorldTransform(t, int(r.u32(32)));
        break;
    }
    case kSelectObject:
        select(r.u32(8));
        break;
    case kDeleteObject:
        // Deleting empties the slot and leaves the table's size alone, so other object numbers
        // keep their meaning and this one can be used again.
        store(r.u32(8), std::monostate{});
        break;
    case kCreatePen: {
        const quint32 style = r.u32(12);
        // The width is stored as a point; its second half, at 20, is not read.
        GdiPen pen = penOf(style, r.i32(16), r.colorRef(24));
        pen.paletteIndex = r.paletteIndex(24);
        store(r.u32(8), pen);
        break;
    }
    case kExtCreatePen: {
        const quint32 style = r.u32(28), brushStyle = r.u32(36), entries = r.u32(48);
        // A cosmetic pen is one pixel wide, whatever width it gives.
        const double width = (style & 0x10000) != 0 ? double(r.u32(32)) : 0.0;
        GdiPen pen = penOf(style, width, r.colorRef(40));
        pen.paletteIndex = r.paletteIndex(40);
        if (brushStyle == 1)
            pen.none = true;
        // Style 7 is the user-defined dash pattern. Its entries are taken when they fit and number
        // at most 64; otherwise the pen keeps an empty dash list.
        if ((style & 0xF) == 7 && r.fitsArray(52, entries, 4) && entries <= 64)
            for (quint32 i = 0; i < entries; ++i)
                pen.dashes << r.u32(52 + quint64(i) * 4);
        store(r.u32(8), pen);
        break;
    }
    case kCreateBrush: {
        GdiBrush brush = brushOf(r.u32(12), r.colorRef(16), r.u32(20));
        brush.paletteIndex = r.paletteIndex(16);
        store(r.u32(8), brush);
        break;
    }
    case kCreateMonoBrush:
    case kCreateDibPatternBrush: {
        GdiBrush brush;
        // The colour-table usage at 12 is read for the DIB pattern brush; a monochrome one is
        // decoded with usage 0. The brush is stored even if the bitmap fails, with a null pattern
        // and black as its colour.
        brush.pattern = dib(r, 16, 24, type == kCreateDibPatternBrush ? r.u32(12) : 0);
        brush.color = Qt::black;
        store(r.u32(8), brush);
        break;
    }
    case kCreateFont: {
        GdiFont font;
        font.height = r.i32(12);
        font.width = r.i32(16);
        font.escapement = r.i32(20);
        font.weight = r.i32(28);
        font.italic = r.u8(32);
        font.underline = r.u8(33);
        font.strikeOut = r.u8(34);
        font.charSet = r.u8(35);
        // The face name has room for 32 characters and ends at the first zero. A record cut short
        // ends it as well, since reads outside the record give 0.
        for (int i = 0; i < 32; ++i) {
            const quint16 ch = r.u16(40 + quint64(i) * 2);
            if (ch == 0)
                break;
            font.face += QChar(ch);
        }
        store(r.u32(8), font);
        break;
    }
    case kEllipse:
        c_.ellipse(r.rectL(8));
        break;
    case kRectangle:
        c_.rectangle(r.rectL(8));
        break;
    case kRoundRect:
        c_.rectangle(r.rectL(8), QSizeF(r.i32(24), r.i32(28)));
        break;
    case kArc:
    case kChord:
    case kPie:
    case kArcTo:
        c_.arc(r.rectL(8), r.pointL(24), r.pointL(32),
               type == kArc     ? GdiCanvas::ArcKind::Arc
               : type == kChord ? GdiCanvas::ArcKind::Chord
               : type == kPie   ? GdiCanvas::ArcKind::Pie
                                : GdiCanvas::ArcKind::ArcTo);
        break;
    case kSetArcDirection:
        // The value 2 is AD_CLOCKWISE; other values count as counterclockwise.
        c_.setArcClockwise(r.u32(8) == 2);
        break;
    case kSetRop2:
        c_.setRop2(int(r.u32(8)));
        break;
    case kSelectPalette:
    case kCreatePalette:
    case kSetPaletteEntries:
        palette(r, type);
        break;
    case kRealizePalette: // the logical palette is the device's: nothing to map
        break;
    case kSetMiterLimit:
        // The limit is kept between 1 and 100, so a 0 becomes 1.
        c_.setMiterLimit(std::clamp<double>(r.u32(8), 1, 100));
        break;
    case kBeginPath:
        c_.beginPath();
        break;
    case kEndPath:
        c_.endPath();
        break;
    case kAbortPath:
        c_.abortPath();
        break;
    case kCloseFigure:
        c_.closeFigure();
        break;
    case kFillPath:
        c_.fillPath();
        break;
    case kStrokePath:
        c_.strokePath();
        break;
    case kStrokeAndFillPath:
        c_.strokeAndFillPath();
        break;
    case kSelectClipPath:
        c_.selectClipPath(int(r.u32(8)));
        break;
    case kFillRgn: { // bounds, region size, brush, region
        const quint32 length = r.u32(24), index = r.u32(28);
        // The brush is looked up by number and used for this fill alone, leaving the selected one
        // in place. The local copy keeps the pointer from get_if valid during the call.
        const Object object = (index & 0x80000000u)     ? stockObject(index & 0x7FFFFFFFu)
                              : index < objects_.size() ? objects_[index]
                                                        : Object{};
        if (const auto* brush = std::get_if<GdiBrush>(&object); brush && !r.bad())
            c_.fillDeviceRegion(region(r, 32, length), *brush);
        break;
    }
    case kPaintRgn: { // bounds, region size, region: with the selected brush
        const quint32 length = r.u32(24);
        if (!r.bad())
            c_.fillDeviceRegion(region(r, 28, length), c_.brush());
        break;
    }
    case kExtSelectClipRgn: {
        const quint32 length = r.u32(8), mode = r.u32(12);
        if (r.bad())
            break;
        // Mode 5 is RGN_COPY: copying no region removes the clip. An empty region with another
        // mode changes nothing.
        if (length == 0 && mode == 5)
            c_.resetClip();
        else if (length != 0)
            c_.selectClipRegion(region(r, 16, length), int(mode));
        break;
    }
    case kBitBlt:
    case kStretchBlt:
    case kMaskBlt:
    case kAlphaBlend:
    case kTransparentBlt:
    case kStretchDiBits:
    case kSetDiBitsToDevice:
        blit(r, type);
        break;
    case kExtTextOutA:
    case kExtTextOutW:
        text(r, type == kExtTextOutW);
        break;
    case kSmallTextOut:
        smallText(r);
        break;
    case kGradientFill:
        gradient(r);
        break;
    default: // palettes, colour management: nothing to draw
        break;
    }
}

} // namespace

// Leans towards true: a file whose record chain is broken is reported as possibly drawing text.
// False therefore means the chain was walked to its end record and no text record was found.
bool emfMayDrawText(QByteArrayView bytes) {
    bool text = false;
    const bool whole = walkRecords(bytes, [&](quint32 type, qsizetype at, quint32 length) {
        RecordReader record(bytes.data() + at, length);
        text = type == kExtTextOutA || type == kExtTextOutW || type == kPolyTextOutA ||
               type == kPolyTextOutW || type == kSmallTextOut ||
               (type == kComment && EmfPlusPlayer::commentDrawsText(record));
        // Stopping at the first hit keeps text from being overwritten by the next record. The walk
        // then counts as successful, and the result rests on text.
        return !text;
    });
    return text || !whole;
}

QImage renderEmf(QByteArrayView bytes, QSize size) {
    Header header;
    // The order is needed: the walk proves that the header record lies inside the bytes before
    // readHeader() relies on its size. This first walk draws nothing, so a file broken near its
    // end gives a null image instead of half a picture.
    if (size.isEmpty() || !walkRecords(bytes, [](quint32, qsizetype, quint32) { return true; }) ||
        !readHeader(bytes, header))
        return {};
    QImage image = blankPicture(size);
    {
        // The inner scope ends the player and then the canvas before the image is returned, so
        // nothing is still drawing on it.
        GdiCanvas canvas(image, header.frame, header.devicePerMmX, header.devicePerMmY);
        Player player(canvas);
        // The result is not needed, as the first walk has already accepted the same bytes and
        // playRecord() returns true for each record.
        walkRecords(bytes, [&](quint32 type, qsizetype at, quint32 length) {
            return playRecord(player, bytes, type, at, length);
        });
    }
    return image;
}

} // namespace metafile
