#pragma once
// The device context that the records of a metafile change and draw through, over QPainter:
// mapping modes, window and viewport, world transform, pen, brush, font, text settings, the
// current position, a path bracket and the clip. The EMF player feeds it; coordinates are the
// metafile's logical units.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTransform>

#include <optional>
#include <variant>
#include <vector>

namespace metafile {

struct GdiFont {
    double height = 12; // logical units; negative: the em height, positive: the cell height
    double width = 0;
    double escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    unsigned charSet = 1;
    QString face;
};

struct GdiPen {
    bool none = false;
    QColor color = Qt::black;
    double width = 0; // logical units; 0: one pixel
    Qt::PenStyle style = Qt::SolidLine;
    QList<qreal> dashes; // user style, in logical units
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct GdiBrush {
    bool none = false;
    QColor color = Qt::white;
    Qt::BrushStyle style = Qt::SolidPattern;
    QImage pattern; // a bitmap brush when not null
};

// A pen from the fields of a LOGPEN or EXTLOGPEN: the style's line, end cap and join bits.
GdiPen penOf(quint32 style, double width, QColor color);
// The pattern of a hatched brush (HS_HORIZONTAL to HS_DIAGCROSS).
Qt::BrushStyle hatchOf(quint32 hatch);

// The image a metafile is played into: transparent where the picture draws nothing.
QImage blankPicture(QSize size);

class GdiCanvas {
public:
    // The device rectangle (in the metafile's device units) that is stretched over the image.
    GdiCanvas(QImage& image, const QRectF& deviceFrame, double devicePerMmX, double devicePerMmY);
    // For the EMF+ player, which draws on the same painter (saving and restoring its state
    // around each drawing) and maps its device pixels through the same frame.
    QPainter& painter() { return painter_; }
    const QTransform& deviceToImage() const { return deviceToImage_; }

    // Device context settings.
    void setMapMode(int mode);
    void setWindowOrg(QPointF p);
    void setWindowExt(QSizeF s);
    void offsetWindowOrg(QPointF by) { dc_.windowOrg += by; }
    void setViewportOrg(QPointF p);
    void setViewportExt(QSizeF s);
    void scaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void scaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    void setWorldTransform(const QTransform& t);
    void modifyWorldTransform(const QTransform& t, int mode);
    void setPen(const GdiPen& pen) { dc_.pen = pen; }
    void setBrush(const GdiBrush& brush) { dc_.brush = brush; }
    void setFont(const GdiFont& font) { dc_.font = font; }
    const GdiBrush& brush() const { return dc_.brush; }
    void setTextColor(QColor c) { dc_.textColor = c; }
    void setBkColor(QColor c) { dc_.bkColor = c; }
    void setBkMode(int mode) { dc_.opaque = mode == 2; }
    void setTextAlign(unsigned align) { dc_.textAlign = align; }
    void setPolyFillMode(int mode) { dc_.winding = mode == 2; }
    void setMiterLimit(double limit) { dc_.miterLimit = limit; }
    void setArcClockwise(bool clockwise) { dc_.arcClockwise = clockwise; }
    void save();
    void restore(int which);

    // Drawing: each shape is added to the open path bracket instead, if any.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF& points, bool fromCurrent);
    void polybezier(const QPolygonF& points, bool fromCurrent);
    void polygons(const std::vector<QPolygonF>& polygons);
    void polylines(const std::vector<QPolygonF>& lines);
    void rectangle(const QRectF& box, QSizeF corner = {});
    void ellipse(const QRectF& box);
    enum class ArcKind { Arc, Chord, Pie, ArcTo };
    void arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void pixel(QPointF p, QColor c);
    // Text at a logical point; advances (logical units, one per character) may be empty.
    void text(QPointF at, const QString& string, const std::vector<double>& advances,
              const QRectF& opaqueBox, bool fillBox);
    // A bitmap over a logical rectangle; a null image fills with the brush or the raster op's
    // colour (rop: 0 copy the bitmap, 1 the brush, 2 black, 3 white).
    void bitmap(const QRectF& target, const QImage& image, const QRectF& source);
    void fillRect(const QRectF& box, int rop);
    // A bitmap record's picture over a logical rectangle: a negative extent mirrors it.
    void blit(QRectF target, QImage image, QRectF source);
    // A bitmap record without a bitmap: the raster ops that fill (PATCOPY, BLACKNESS,
    // WHITENESS) fill the target; any other draws nothing.
    void fillByRop(const QRectF& target, quint32 rop);
    // Selects a pen, brush or font of a player's object table; the font is also kept in
    // selectedFont (the player decodes text by its character set). Other objects select nothing.
    template <typename Object> void select(const Object& object, GdiFont& selectedFont) {
        if (const auto* pen = std::get_if<GdiPen>(&object))
            setPen(*pen);
        else if (const auto* brush = std::get_if<GdiBrush>(&object))
            setBrush(*brush);
        else if (const auto* font = std::get_if<GdiFont>(&object)) {
            selectedFont = *font;
            setFont(*font);
        }
    }
    void gradientRect(const QRectF& box, QColor from, QColor to, bool vertical);
    void gradientTriangle(const QPolygonF& corners, QColor mean);

    // Path bracket.
    void beginPath();
    void endPath() { dc_.inPath = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);
    // A clip given as a path in logical units (a metafile's region object).
    void selectClipPath(const QPainterPath& logical, int mode);
    // A path in logical units filled with a brush other than the selected one.
    void fillWith(const QPainterPath& logical, const GdiBrush& brush);
    // A region in device units filled with a brush (EMF's region records).
    void fillDeviceRegion(const QPainterPath& device, const GdiBrush& brush);

    // Clip: logical rectangles, device regions (in device units) and their modes.
    void intersectClipRect(const QRectF& box);
    void excludeClipRect(const QRectF& box);
    void offsetClip(QPointF by);
    void selectClipRegion(const QPainterPath& deviceRegion, int mode);
    void resetClip();

private:
    struct Dc {
        int mapMode = 1;
        QPointF windowOrg, viewportOrg;
        QSizeF windowExt{1, 1}, viewportExt{1, 1};
        QTransform world;
        GdiPen pen;
        GdiBrush brush;
        GdiFont font;
        QColor textColor = Qt::black, bkColor = Qt::white;
        bool opaque = true, winding = false, arcClockwise = false;
        unsigned textAlign = 0;
        double miterLimit = 10;
        QPointF position;
        bool inPath = false;
        QPainterPath path;
        std::optional<QPainterPath> clip; // in image pixels
    };

    QTransform pageToDevice() const;
    void apply(); // the transform and clip of the DC onto the painter
    QPen pen() const;
    QBrush qtBrush() const;
    void draw(const QPainterPath& path, bool fill, bool stroke);
    void shape(const QPainterPath& path, bool fill, bool connect = false);
    void combineClip(const QPainterPath& imagePath, int mode);
    QPainterPath& figure(); // the path bracket's open figure, at the current position

    QImage& image_;
    QPainter painter_;
    QTransform deviceToImage_;
    double devicePerMmX_, devicePerMmY_;
    Dc dc_;
    std::vector<Dc> saved_;
    bool clipDirty_ = true;
};

} // namespace metafile
