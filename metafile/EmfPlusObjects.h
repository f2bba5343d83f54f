#pragma once
// The objects of EMF+ records (brushes, pens, paths, regions, images, fonts and string formats)
// as the player keeps them in its table of 64, each read from the bytes of its object record(s)
// through a bounded reader. A part that cannot be read makes the whole object unreadable
// (std::nullopt): a drawing that uses it is then not played from EMF+.

#include "metafile/EmfRecords.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <optional>
#include <variant>

namespace metafile::emfplus {

// A colour as EMF+ stores it: blue, green, red, alpha.
QColor argb(quint32 value);

struct Brush {
    QBrush fill;
    QColor background; // behind a hatch; invalid for other brushes
};

struct Pen {
    QBrush brush;
    double width = 1; // in unit
    quint32 unit = 0; // 0: world units
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    QList<qreal> dashes; // in pen widths; empty: solid
    double dashOffset = 0;
};

struct Path {
    QPainterPath path;
};

// A region in world units; an infinite region is a flag, as it has no outline.
struct Region {
    QPainterPath path;
    bool infinite = false;
};

struct Image {
    QImage bitmap;       // premultiplied ARGB, when the image is a bitmap
    QByteArray metafile; // the EMF or WMF bytes, when the image is a metafile
    bool metafileIsWmf = false;
};

struct Font {
    double emSize = 12;
    quint32 unit = 3;  // the unit of emSize: points by default
    quint32 style = 0; // 1 bold, 2 italic, 4 underline, 8 strikeout
    QString family;
};

struct StringFormat {
    quint32 flags = 0;
    quint32 align = 0;                                        // 0 near, 1 centre, 2 far
    quint32 lineAlign = 0;                                    // the same, across the lines
    double leadingMargin = 1.0 / 6, trailingMargin = 1.0 / 6; // in ems
};

using Object = std::variant<std::monostate, Brush, Pen, Path, Region, Image, Font, StringFormat>;

// Two regions combined by a mode of clip and region records: 0 replace, 1 intersect, 2 union,
// 3 exclusive or, 4 the first less the second, 5 the second less the first.
Region combineRegions(const Region& a, const Region& b, int mode);

// Readers of one object from its whole data (the object record's data, joined when continued).
std::optional<Brush> readBrush(RecordReader& r, quint64 at, int depth = 0);
std::optional<Pen> readPen(RecordReader& r);
std::optional<Path> readPath(RecordReader& r, quint64 at, quint64 length);
std::optional<Region> readRegion(RecordReader& r);
std::optional<Image> readImage(RecordReader& r, quint64 at, quint64 length);
std::optional<Font> readFont(RecordReader& r);
std::optional<StringFormat> readStringFormat(RecordReader& r);

// An object of the given type from its data, or an empty object when it cannot be read.
Object readObject(quint8 type, QByteArrayView data);

// Points of a drawing record by its flags: 16-bit integers (compressed), relative steps, or
// floats. Empty when they do not fit or are not finite; end, if given, receives the offset
// after the last point.
QPolygonF readPoints(RecordReader& r, quint64 at, quint32 count, quint16 flags,
                     quint64* end = nullptr);
// A rectangle (x, y, width, height) of 16-bit integers (compressed) or floats; nullopt when it
// does not fit or is not finite.
std::optional<QRectF> readRect(RecordReader& r, quint64 at, bool compressed);
// A matrix of six floats, or nullopt when one is not finite or it cannot be inverted.
std::optional<QTransform> readMatrix(RecordReader& r, quint64 at);

} // namespace metafile::emfplus
