/*
 * Walks the EMF+ records packed in an EMF comment record and plays them onto a GdiCanvas.
 * comment() checks and cuts out one record at a time, and play() either changes the graphics
 * state, fills the object table or decodes a shape and hands it to the drawing methods in world
 * units. The result of play() sets the flags that playsEmfRecord() reads to decide whether the EMF
 * record at hand should play as well. Those flags, the state, the saved states and the objects
 * carry over from one comment to the next, so comments have to arrive in file order, and
 * playsEmfRecord() has to be asked at the moment its record comes up.
 */
#include "metafile/EmfPlusPlayer.h"

#include "metafile/EmfPlusRecords.h"
#include "metafile/GdiCanvas.h"
#include "metafile/GdiCanvasDetail.h"
#include "platform/Limits.h"

#include <QtMath>

#include <cmath>

namespace metafile {
using namespace emfplus;
using detail::reasonable;

namespace {

// Bounds the memory a file can take with saves, since a saved entry holds a whole State with its
// clip path.
constexpr std::size_t kMaxSaved = 4096;

// The EMF records that draw, or build the path of a drawing or of a clip; the others set state.
bool emfRecordDraws(quint32 type) {
    // A type left out of this list counts as a state record and plays in a dual file even without
    // a fallback, so a drawing record missing here would draw a second time over the EMF+ picture.
    switch (type) {
    case 2: // PolyBezier, Polygon, Polyline, PolyBezierTo, PolylineTo, PolyPolyline, PolyPolygon
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 15: // SetPixel
    case 41: // AngleArc
    case 42: // Ellipse, Rectangle, RoundRect, Arc, Chord, Pie
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 53: // ExtFloodFill
    case 54: // LineTo, ArcTo, PolyDraw
    case 55:
    case 56:
    case 59: // the path bracket, its drawings and its clip
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
    case 71: // FillRgn, FrameRgn, InvertRgn, PaintRgn
    case 72:
    case 73:
    case 74:
    case 76: // the bitmap records
    case 77:
    case 78:
    case 79:
    case 80:
    case 81:
    case 83: // text
    case 84:
    case 85: // the 16-bit shapes
    case 86:
    case 87:
    case 88:
    case 89:
    case 90:
    case 91:
    case 92:
    case 96: // PolyTextOut
    case 97:
    case 108: // SmallTextOut
    case 114: // AlphaBlend, TransparentBlt, GradientFill
    case 116:
    case 118:
        return true;
    default:
        return false;
    }
}

// Gives a record a reader of its own, so that the offsets in play() count from the start of the
// record's data and its reads are bounded by that data instead of the whole comment.
RecordReader partOf(RecordReader& r, quint64 at, quint64 length) {
    const QByteArrayView bytes = r.bytes(at, length);
    return RecordReader(bytes.data(), quint64(bytes.size()));
}

QPainterPath rectsPath(const std::vector<QRectF>& rects) {
    QPainterPath p;
    for (const QRectF& rect : rects)
        p.addRect(rect.normalized());
    return p;
}

// GDI+ measures the angles of arcs clockwise on the ellipse itself; Qt counter-clockwise on the
// circle the ellipse is stretched from.
QPainterPath arcPath(const QRectF& box, double start, double sweep, bool pie) {
    QPainterPath p;
    const QRectF b = box.normalized();
    const double rx = b.width() / 2, ry = b.height() / 2;
    // Turns an angle seen on the ellipse into the angle on the circle it is stretched from. With
    // rx 100 and ry 50, 45 degrees becomes atan2(2, 1), about 63.4 degrees; when both radii are
    // equal the angle stays the same, within one turn.
    const auto parametric = [&](double degrees) {
        const double a = qDegreesToRadians(degrees);
        return qRadiansToDegrees(std::atan2(rx * std::sin(a), ry * std::cos(a)));
    };
    double from = parametric(start), span = sweep;
    // atan2 gives angles from -180 to 180, so the difference of two can come out with the wrong
    // sign and needs a full turn added or taken off. On a circle, start 170 and sweep 20 give from
    // 170 and to -170: span is -340, and adding 360 makes it 20. Sweeps of a full turn or more
    // skip this, as their two ends may coincide, and become exactly one turn.
    if (std::abs(sweep) < 360) {
        double to = parametric(start + sweep);
        span = to - from;
        if (sweep > 0 && span < 0)
            span += 360;
        if (sweep < 0 && span > 0)
            span -= 360;
    } else {
        span = sweep > 0 ? 360 : -360;
    }
    // A pie starts at the centre, so arcTo() adds the line out to the arc and closeSubpath() the
    // line back. A plain arc must first move to its own start, or arcTo() would join it to the
    // origin. The angles are negated because Qt counts them the other way round.
    if (pie)
        p.moveTo(b.center());
    else
        p.arcMoveTo(b, -from);
    p.arcTo(b, -from, -span);
    if (pie)
        p.closeSubpath();
    return p;
}

// A cardinal spline through the points as Bezier curves: each control point a third of the
// tension along the chord of the point's neighbours.
QPainterPath curvePath(const QPolygonF& pts, double tension, bool closed, int first = 0,
                       int segments = -1) {
    QPainterPath p;
    const int n = int(pts.size());
    if (n < 2)
        return p;
    // Finds a point's neighbours past the ends of the list. A closed curve wraps round, with n
    // added before the second remainder because -1 % n is negative in C++; an open curve repeats
    // its end point.
    const auto at = [&](int i) {
        if (closed)
            return pts[((i % n) + n) % n];
        return pts[std::clamp(i, 0, n - 1)];
    };
    const int total = closed ? n : n - 1;
    if (segments < 0)
        segments = total - first;
    // Keeps the segments within those the points can form. With 5 points, an open curve has 4
    // segments; starting at point 2 with 4 asked for, it gets 2 and ends at the last point. A
    // negative count on entry means all from first on.
    segments = std::clamp(segments, 0, total - std::clamp(first, 0, total));
    const double k = tension / 3;
    p.moveTo(at(first));
    for (int i = first; i < first + segments; ++i) {
        // With tension 0.5, k is 1/6: for neighbours (0, 0) and (60, 30) around the point (30, 0),
        // the control point is (30, 0) + (60, 30) / 6 = (40, 5). The second control point mirrors
        // this at the segment's other end, which keeps the direction continuous where two segments
        // meet.
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) * k;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) * k;
        p.cubicTo(c1, c2, at(i + 1));
    }
    if (closed)
        p.closeSubpath();
    return p;
}

// Rejects NaN and infinity, and also finite values so large that later products with them would
// lose all useful precision.
bool finiteNumber(double v) {
    return std::isfinite(v) && std::abs(v) < 1e12;
}

} // namespace

EmfPlusPlayer::EmfPlusPlayer(GdiCanvas& canvas)
    : canvas_(canvas) {}

bool EmfPlusPlayer::playsEmfRecord(quint32 type) const {
    // Until an EMF+ header has been accepted, playing_ is false and the EMF records play as in a
    // plain EMF file.
    if (!playing_ || getDc_)
        return true;
    if (emfRecordDraws(type))
        return dual_ && fallback_;
    return dual_;
}

void EmfPlusPlayer::comment(RecordReader& r) {
    const quint32 dataSize = r.u32(8);
    if (r.bad() || dataSize < 4 || !r.fits(12, dataSize) || r.u32(12) != kCommentIdentifier)
        return;
    // The data size counts the identifier at 12, so the end is measured from there: a size of 40
    // ends at 52 and leaves 16 to 52 for the records. The sum is 64-bit so that a size near the
    // 32-bit limit cannot wrap.
    const quint64 end = 12 + quint64(dataSize);
    quint64 at = 16;
    while (at + kRecordHeaderSize <= end) {
        const quint16 type = r.u16(at), flags = r.u16(at + 2);
        const quint32 size = r.u32(at + 4), data = r.u32(at + 8);
        // The order of these tests matters: size has to be at least a header before the header is
        // subtracted from it, or the unsigned difference would wrap. It also makes the loop
        // advance on each pass. A record that fails ends this comment, while those before it have
        // already been played.
        if (r.bad() || size < kRecordHeaderSize || size > end - at ||
            data > size - kRecordHeaderSize)
            return;
        RecordReader record = partOf(r, at + kRecordHeaderSize, data);
        // Moved on before the record is looked at, because the continue statements below rely on
        // it.
        at += size;
        if (!seenHeader_) {
            // EMF+ is drawn only when its first record is a valid header.
            seenHeader_ = true;
            // Decided once for the whole picture. If the first record is anything but a valid
            // header, playing_ stays false and later comments return without playing a record.
            playing_ = type == kHeader && header(flags, record);
            if (!playing_)
                return;
            continue;
        }
        if (!playing_)
            return;
        // GetDC leaves fallback_ as it was; the next EMF+ record, even one that just sets state,
        // ends the stretch in which EMF records play freely.
        if (type == kGetDc) {
            getDc_ = true;
            continue;
        }
        getDc_ = false;
        switch (play(type, flags, record)) {
        // A state record leaves fallback_ alone. After a drawing that failed, a save or a
        // transform may come before the EMF records that replace it, and clearing the flag here
        // would lose them.
        case Outcome::State:
            break;
        case Outcome::Drawn:
            fallback_ = false;
            break;
        case Outcome::NotDrawn:
            fallback_ = true;
            break;
        }
    }
}

bool EmfPlusPlayer::header(quint16 flags, RecordReader& r) {
    const quint32 dpiX = r.u32(8), dpiY = r.u32(12);
    if (r.bad())
        return false;
    dual_ = flags & kDualFlag;
    // A resolution outside 1 to 100000 is replaced by 96, so that a header giving 0 does not make
    // every point, inch or millimetre collapse to nothing.
    const auto dpi = [](quint32 v) { return v >= 1 && v <= 100000 ? double(v) : 96.0; };
    dpiX_ = dpi(dpiX);
    dpiY_ = dpi(dpiY);
    return true;
}

double EmfPlusPlayer::unitPixels(quint32 unit, bool vertical) const {
    // At 96 dpi a point is 96 / 72 = 1.33 pixels and a millimetre 96 / 25.4 = 3.78. The two axes
    // are kept apart because the header may give them different resolutions.
    const double dpi = vertical ? dpiY_ : dpiX_;
    switch (unit) {
    case 3: // point
        return dpi / 72;
    case 4: // inch
        return dpi;
    case 5: // document: 1/300 inch
        return dpi / 300;
    case 6: // millimetre
        return dpi / 25.4;
    default: // world, display, pixel
        return 1;
    }
}

QTransform EmfPlusPlayer::pageTransform() const {
    return QTransform::fromScale(state_.pageScale * unitPixels(state_.pageUnit, false),
                                 state_.pageScale * unitPixels(state_.pageUnit, true));
}

// Qt applies the leftmost factor first: a point goes through the world transform, then the
// containers, then the page, then from device to image. Changing the order would, for instance,
// scale a world translation differently.
QTransform EmfPlusPlayer::worldToImage() const {
    // EMF+ device pixels are the EMF header's device units: programs place the frame in
    // millimetres from the device's own size, whatever resolution the EMF+ header gives (which
    // converts points, inches and millimetres to pixels).
    return state_.world * state_.container * pageTransform() * canvas_.deviceToImage();
}

void EmfPlusPlayer::multiplyWorld(const QTransform& t, quint16 flags) {
    // Without the append flag the new transform acts on points before the current one. With a
    // world that scales by 2 and a translation by 10, x = 1 becomes (1 + 10) * 2 = 22, or 1 * 2 +
    // 10 = 12 when appended. A product that cannot be inverted, such as a scale by 0, is dropped,
    // since filling an infinite region needs the inverse.
    const QTransform world = (flags & kAppendFlag) ? state_.world * t : t * state_.world;
    if (world.isInvertible())
        state_.world = world;
}

void EmfPlusPlayer::combineClip(const QPainterPath& given, int mode) {
    // Path operations cost more than linearly in the elements: a clip more complex than any
    // drawing's stands as its bounds.
    QPainterPath path = given;
    if (path.elementCount() > kMaxClipElements) {
        path = QPainterPath();
        path.addRect(given.boundingRect());
    }
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), QSizeF(canvas_.image().size())));
    // Having no clip counts as the whole image here, so that the set operations have something to
    // work on. An empty path is different: it is still a clip, one that contains nothing.
    QPainterPath current = state_.clip ? *state_.clip : whole;
    if (current.elementCount() > kMaxClipElements) {
        const QRectF bounds = current.boundingRect();
        current = QPainterPath();
        current.addRect(bounds);
    }
    // Along one axis, with a current clip of 0 to 10 and a new path of 5 to 15, mode 1 leaves 5 to
    // 10, mode 3 leaves 0 to 5 and 10 to 15, mode 4 leaves 0 to 5 and mode 5 leaves 10 to 15.
    // Other modes leave the clip as it is.
    switch (mode) {
    case 0:
        state_.clip = path;
        break;
    case 1:
        state_.clip = current.intersected(path);
        break;
    case 2:
        state_.clip = state_.clip ? current.united(path) : whole;
        break;
    case 3:
        state_.clip = current.united(path).subtracted(current.intersected(path));
        break;
    case 4:
        state_.clip = current.subtracted(path);
        break;
    case 5:
        state_.clip = path.subtracted(current);
        break;
    default:
        break;
    }
}

void EmfPlusPlayer::save(quint32 index) {
    if (saved_.size() < kMaxSaved)
        saved_.emplace_back(index, state_);
}

void EmfPlusPlayer::restore(quint32 index) {
    // The state saved under that index comes back, and every one saved after it is dropped.
    for (std::size_t i = saved_.size(); i-- > 0;) {
        // Indices may repeat, so the search runs from the newest entry back. With 1, 2 and 3
        // saved, restoring 2 leaves just 1: the entry itself goes too, which is why its state is
        // copied out before the resize. An index that was not saved changes nothing.
        if (saved_[i].first == index) {
            state_ = saved_[i].second;
            saved_.resize(i);
            return;
        }
    }
}

void EmfPlusPlayer::object(quint16 flags, RecordReader& r) {
    // The low byte is the slot in the table and the next seven bits the type: flags of 0x0305 put
    // an object of type 3 in slot 5.
    const quint8 id = flags & 0xFF, type = (flags >> 8) & 0x7F;
    if (id >= objects_.size())
        return;
    // A large object comes in pieces: each but the last starts with the whole size.
    if (flags & kContinuedFlag) {
        const quint32 total = r.u32(0);
        // The piece starts after the total; the minimum keeps the length from wrapping when the
        // record is shorter than those four bytes.
        const QByteArrayView piece = r.bytes(4, r.size() - std::min<quint64>(4, r.size()));
        if (r.bad() || total > platform::kMaxPictureFileBytes) {
            pending_.reset();
            return;
        }
        // A piece that differs in slot, type or total belongs to another object, so collecting
        // starts afresh with it. More bytes than the total announced discard what was collected.
        if (!pending_ || pending_->id != id || pending_->type != type || pending_->total != total)
            pending_ = Pending{id, type, total, {}};
        pending_->data.append(piece.data(), piece.size());
        if (quint64(pending_->data.size()) > total)
            pending_.reset();
        return;
    }
    const QByteArrayView whole = r.bytes(0, r.size());
    if (pending_ && pending_->id == id && pending_->type == type) {
        QByteArray joined = pending_->data;
        pending_.reset();
        joined.append(whole.data(), whole.size());
        objects_[id] = readObject(type, joined);
        return;
    }
    pending_.reset();
    // An object that cannot be read still replaces the old one with an empty object. A drawing
    // that names it then finds nothing through get() and reports NotDrawn, instead of using a
    // stale brush or path.
    objects_[id] = readObject(type, whole);
}

EmfPlusPlayer::Outcome EmfPlusPlayer::play(quint16 type, quint16 flags, RecordReader& r) {
    const auto drawn = [](bool ok) { return ok ? Outcome::Drawn : Outcome::NotDrawn; };
    const bool compressed = flags & kCompressedFlag;
    const quint32 objectId = flags & 0xFF;
    const auto rects = [&](quint64 countAt) -> std::optional<std::vector<QRectF>> {
        const quint32 count = r.u32(countAt);
        // The whole array has to fit before room is reserved for it, so a made-up count cannot ask
        // for a huge allocation. In a fill the count is at 4 and the rectangles start at 8;
        // compressed ones follow every 8 bytes, the others every 16.
        if (r.bad() || !r.fitsArray(countAt + 4, count, compressed ? 8 : 16))
            return std::nullopt;
        std::vector<QRectF> out;
        out.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            const std::optional<QRectF> rect =
                readRect(r, countAt + 4 + quint64(i) * (compressed ? 8 : 16), compressed);
            if (!rect)
                return std::nullopt;
            out.push_back(*rect);
        }
        return out;
    };
    // Points that cannot be read and a count of zero both give an empty polygon, which the drawing
    // cases below treat as not drawn.
    const auto points = [&](quint64 countAt) {
        const quint32 count = r.u32(countAt);
        return r.bad() ? QPolygonF() : readPoints(r, countAt + 4, count, flags);
    };
    const auto polygonPath = [](const QPolygonF& polygon, bool close) {
        QPainterPath p;
        p.addPolygon(polygon);
        if (close)
            p.closeSubpath();
        return p;
    };
    const auto tension = [&](quint64 at) {
        const double t = r.f32(at);
        return finiteNumber(t) ? std::clamp(t, 0.0, 10.0) : 0.5;
    };

    switch (type) {
    // Settings without an effect here still report State rather than NotDrawn, or each would
    // switch the EMF drawing records back on.
    case kHeader:
    case kEndOfFile:
    case kComment:
    case kSetRenderingOrigin:
    case kSetTextRenderingHint:
    case kSetTextContrast:
    case kSetInterpolationMode:
    case kSetPixelOffsetMode:
    case kSetCompositingQuality:
    case kSetCompositingMode: // drawn over: a copy differs only where the source is not opaque
        return Outcome::State;
    case kSetAntiAliasMode:
        state_.antialias = flags & kAntiAliasFlag;
        return Outcome::State;
    case kObject:
        object(flags, r);
        return Outcome::State;
    case kClear:
        return drawn(!r.bad() && r.size() >= 4 && clear(argb(r.u32(0))));
    // Fill records hold their brush at offset 0 and pass the flags along, which tell whether it is
    // a colour or an object id. This is why their other fields lie four bytes later than in the
    // matching draw records, whose pen id is in the low byte of the flags.
    case kFillRects: {
        const std::optional<std::vector<QRectF>> boxes = rects(4);
        return drawn(boxes && fill(rectsPath(*boxes), flags, r.u32(0)));
    }
    case kDrawRects: {
        const std::optional<std::vector<QRectF>> boxes = rects(0);
        return drawn(boxes && stroke(rectsPath(*boxes), objectId));
    }
    case kFillPolygon: {
        const QPolygonF polygon = points(4);
        return drawn(!polygon.isEmpty() && fill(polygonPath(polygon, true), flags, r.u32(0)));
    }
    case kDrawLines: {
        const QPolygonF line = points(0);
        return drawn(!line.isEmpty() &&
                     stroke(polygonPath(line, (flags & kClosedFlag) != 0), objectId));
    }
    case kFillEllipse:
    case kDrawEllipse: {
        const bool filled = type == kFillEllipse;
        const std::optional<QRectF> box = readRect(r, filled ? 4 : 0, compressed);
        if (!box)
            return Outcome::NotDrawn;
        QPainterPath p;
        p.addEllipse(box->normalized());
        return drawn(filled ? fill(p, flags, r.u32(0)) : stroke(p, objectId));
    }
    case kFillPie:
    case kDrawPie:
    case kDrawArc: {
        const quint64 at = type == kFillPie ? 4 : 0;
        const double start = r.f32(at), sweep = r.f32(at + 4);
        const std::optional<QRectF> box = readRect(r, at + 8, compressed);
        if (!box || !finiteNumber(start) || !finiteNumber(sweep))
            return Outcome::NotDrawn;
        const QPainterPath p = arcPath(*box, start, sweep, type != kDrawArc);
        return drawn(type == kFillPie ? fill(p, flags, r.u32(0)) : stroke(p, objectId));
    }
    case kFillRegion: {
        const Region* region = get<Region>(objectId);
        if (!region || r.bad() || r.size() < 4)
            return Outcome::NotDrawn;
        if (!region->infinite)
            return drawn(fill(region->path, flags, r.u32(0)));
        // fill() takes world units, so the image rectangle is mapped back through the inverse.
        // Under a rotation mapRect() gives the bounds of the turned rectangle, which still cover
        // the image.
        QPainterPath whole;
        whole.addRect(worldToImage().inverted().mapRect(
            QRectF(0, 0, canvas_.image().width(), canvas_.image().height())));
        return drawn(fill(whole, flags, r.u32(0)));
    }
    case kFillPath: {
        const Path* path = get<Path>(objectId);
        return drawn(path && r.size() >= 4 && fill(path->path, flags, r.u32(0)));
    }
    // Here the low byte of the flags names the path, so the pen id comes from the data instead.
    case kDrawPath: {
        const Path* path = get<Path>(objectId);
        return drawn(path && r.size() >= 4 && stroke(path->path, r.u32(0)));
    }
    case kFillClosedCurve: {
        const QPolygonF pts = points(8);
        if (pts.isEmpty())
            return Outcome::NotDrawn;
        QPainterPath p = curvePath(pts, tension(4), true);
        p.setFillRule((flags & kWindingFlag) ? Qt::WindingFill : Qt::OddEvenFill);
        return drawn(fill(p, flags, r.u32(0)));
    }
    case kDrawClosedCurve: {
        const QPolygonF pts = points(4);
        return drawn(!pts.isEmpty() && stroke(curvePath(pts, tension(0), true), objectId));
    }
    case kDrawCurve: {
        const quint32 offset = r.u32(4), segments = r.u32(8);
        const QPolygonF pts = points(12);
        // Compared while still unsigned: a huge value turned into int could become negative, and
        // curvePath() reads a negative segment count as all the remaining segments.
        if (pts.isEmpty() || offset > quint32(pts.size()) || segments > quint32(pts.size()))
            return Outcome::NotDrawn;
        return drawn(
            stroke(curvePath(pts, tension(0), false, int(offset), int(segments)), objectId));
    }
    case kDrawBeziers: {
        const QPolygonF pts = points(0);
        if (pts.size() < 4)
            return drawn(false);
        QPainterPath p(pts[0]);
        // The first curve takes four points and each further one three. Points left over at the
        // end are ignored: 9 points give two curves, with the last two unused.
        for (qsizetype i = 1; i + 2 < pts.size(); i += 3)
            p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        return drawn(stroke(p, objectId));
    }
    case kDrawImage: {
        const std::optional<QRectF> dest = readRect(r, 24, compressed);
        if (!dest)
            return Outcome::NotDrawn;
        // Three corners are enough, as the fourth follows from them. A plain rectangle is put in
        // the same form as the points record, so image() handles straight, turned and skewed
        // pictures alike.
        return drawn(image(objectId, r, 8,
                           QPolygonF({dest->topLeft(), dest->topRight(), dest->bottomLeft()})));
    }
    case kDrawImagePoints: {
        const QPolygonF corners = points(24);
        return drawn(corners.size() == 3 && image(objectId, r, 8, corners));
    }
    case kDrawString:
        return drawn(string(flags, r));
    case kDrawDriverString:
        return drawn(driverString(flags, r));
    case kSave:
        save(r.u32(0));
        return Outcome::State;
    // Saves and containers share one stack, so ending a container also drops any saves made inside
    // it and brings back the outer transforms, page settings and clip.
    case kRestore:
    case kEndContainer:
        restore(r.u32(0));
        return Outcome::State;
    case kBeginContainerNoParams:
        save(r.u32(0));
        // The current world moves into the container transform, which leaves the overall mapping
        // unchanged while the inner drawing starts from an identity world. The product has to be
        // taken before the world is reset.
        state_.container = state_.world * state_.container;
        state_.world = QTransform();
        return Outcome::State;
    case kBeginContainer: {
        const std::optional<QRectF> dest = readRect(r, 0, false), src = readRect(r, 16, false);
        const quint32 index = r.u32(32);
        if (r.bad() || !dest || !src || src->width() == 0 || src->height() == 0)
            return Outcome::State;
        // Saved before the map is tested, so that the end of the container finds its entry even
        // when an empty destination leaves the transforms as they were. As an example of the map,
        // a source of 0 to 100 onto a destination at 10 with width 50 sends x = 20 to 20 * 0.5 +
        // 10 = 20 and x = 100 to 60.
        save(index);
        // The container's own units: its source rectangle onto the destination one.
        const QTransform map =
            QTransform::fromTranslate(-src->x(), -src->y()) *
            QTransform::fromScale(dest->width() / src->width(), dest->height() / src->height()) *
            QTransform::fromTranslate(dest->x(), dest->y());
        if (map.isInvertible()) {
            state_.container = map * state_.world * state_.container;
            state_.world = QTransform();
        }
        return Outcome::State;
    }
    case kSetWorldTransform:
        if (const std::optional<QTransform> m = readMatrix(r, 0))
            state_.world = *m;
        return Outcome::State;
    case kResetWorldTransform:
        state_.world = QTransform();
        return Outcome::State;
    case kMultiplyWorldTransform:
        if (const std::optional<QTransform> m = readMatrix(r, 0))
            multiplyWorld(*m, flags);
        return Outcome::State;
    case kTranslateWorldTransform:
    case kScaleWorldTransform: {
        const double a = r.f32(0), b = r.f32(4);
        if (r.bad() || !finiteNumber(a) || !finiteNumber(b))
            return Outcome::State;
        multiplyWorld(type == kTranslateWorldTransform ? QTransform::fromTranslate(a, b)
                                                       : QTransform::fromScale(a, b),
                      flags);
        return Outcome::State;
    }
    case kRotateWorldTransform: {
        const double angle = r.f32(0);
        if (!r.bad() && finiteNumber(angle))
            multiplyWorld(QTransform().rotate(angle), flags);
        return Outcome::State;
    }
    case kSetPageTransform: {
        const double scale = r.f32(0);
        // The lower limit keeps the page transform invertible. Unit and scale change together or
        // not at all.
        if (!r.bad() && finiteNumber(scale) && scale > 1e-6) {
            state_.pageUnit = flags & 0xFF;
            state_.pageScale = scale;
        }
        return Outcome::State;
    }
    case kResetClip:
        state_.clip.reset();
        return Outcome::State;
    case kSetClipRect:
    case kSetClipPath:
    case kSetClipRegion: {
        // Bits 8 to 11 hold the mode and the low byte the object: flags of 0x0103 intersect the
        // clip with object 3.
        const int mode = (flags >> 8) & 0xF;
        QPainterPath world;
        bool infinite = false;
        if (type == kSetClipRect) {
            const std::optional<QRectF> box = readRect(r, 0, false);
            if (!box)
                return Outcome::State;
            world.addRect(box->normalized());
        } else if (type == kSetClipPath) {
            const Path* path = get<Path>(objectId);
            if (!path)
                return Outcome::NotDrawn;
            world = path->path;
        } else {
            const Region* region = get<Region>(objectId);
            if (!region)
                return Outcome::NotDrawn;
            world = region->path;
            infinite = region->infinite;
        }
        // The clip is turned into image pixels with the transforms in force now, so later changes
        // of world or page do not move it.
        const QTransform t = worldToImage();
        QPainterPath inImage;
        if (infinite)
            inImage.addRect(QRectF(0, 0, canvas_.image().width(), canvas_.image().height()));
        else if (reasonable(t.mapRect(world.controlPointRect())))
            inImage = t.map(world);
        else { // beyond the picture: what of it lies on the picture, as far as a clip goes
            // The frame is one pixel larger than the image on each side, so the edges made by
            // cutting the path fall outside the picture.
            QPainterPath frame;
            frame.addRect(
                QRectF(-1, -1, canvas_.image().width() + 2, canvas_.image().height() + 2));
            QPainterPath mapped = t.map(world);
            if (mapped.elementCount() > kMaxClipElements) {
                const QRectF bounds = mapped.boundingRect();
                mapped = QPainterPath();
                mapped.addRect(bounds);
            }
            inImage = mapped.intersected(frame);
        }
        combineClip(inImage, mode);
        return Outcome::State;
    }
    case kOffsetClip: {
        const double dx = r.f32(0), dy = r.f32(4);
        if (r.bad() || !state_.clip || !finiteNumber(dx) || !finiteNumber(dy))
            return Outcome::State;
        const QTransform t = worldToImage();
        // The difference of two mapped points drops the translation and keeps scale and rotation,
        // as an offset needs. With a world that scales by 2 and then moves by 100, an offset of 5
        // maps to 110 - 100 = 10.
        const QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
        if (reasonable(QRectF(d, QSizeF(1, 1))))
            state_.clip->translate(d);
        return Outcome::State;
    }
    default: // records this player does not know: their EMF records draw, where there are any
        return Outcome::NotDrawn;
    }
}

bool EmfPlusPlayer::commentDrawsText(RecordReader& r) {
    // Walks the records the way comment() does but plays none and needs no player. When in doubt
    // it answers true, since the cost is then fonts that were not needed rather than text without
    // them.
    const quint32 dataSize = r.u32(8);
    if (r.bad() || dataSize < 4 || !r.fits(12, dataSize) || r.u32(12) != kCommentIdentifier)
        return false;
    const quint64 end = 12 + quint64(dataSize);
    for (quint64 at = 16; at + kRecordHeaderSize <= end;) {
        const quint16 type = r.u16(at), flags = r.u16(at + 2);
        const quint32 size = r.u32(at + 4);
        if (size < kRecordHeaderSize || size > end - at)
            return true; // cannot be walked: it may hold anything
        if (type == kDrawString || type == kDrawDriverString)
            return true;
        // A metafile inside an image object may draw text of its own.
        const quint64 imageTypeAt = at + kRecordHeaderSize + ((flags & kContinuedFlag) ? 8 : 4);
        // The image type follows a four-byte version, and in a continued object the total size
        // comes before both, hence 8 instead of 4. A value of 2 is a metafile.
        if (type == kObject && ((flags >> 8) & 0x7F) == kImageObject && r.fits(imageTypeAt, 4) &&
            r.u32(imageTypeAt) == 2)
            return true;
        at += size;
    }
    return false;
}

} // namespace metafile
