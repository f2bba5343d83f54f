#pragma once
// The device context that the records of a metafile change and draw through, over QPainter:
// mapping modes, window and viewport, world transform, pen, brush, font, text settings, the
// current position, a path bracket and the clip. The EMF and WMF players feed it; coordinates
// are the metafile's logical units. Its parts: the state and the objects (GdiCanvas.cpp), the
// shapes and the path bracket (GdiCanvasPaths.cpp), text (GdiCanvasText.cpp), bitmaps, fills
// and raster operations (GdiCanvasBitmaps.cpp).

#include "metafile/GdiObjects.h"
#include "metafile/PixelCompose.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace metafile {

// How a bitmap record combines its bitmap with the picture.
struct BlitMode {
    quint32 rop = 0x00CC0020; // the ternary raster operation (SRCCOPY: drawn over)
    // MASKBLT: the raster operation where the mask is black, the mask (white: rop), and the
    // point of the mask that the source rectangle's corner lies on.
    quint32 backgroundRop = 0x00CC0020;
    QImage mask;
    QPointF maskAt;
    int constantAlpha = 255;         // ALPHABLEND: the whole bitmap's opacity
    std::optional<QRgb> transparent; // TRANSPARENTBLT: the source colour not drawn
};

class GdiCanvas {
public:
    // The device rectangle (in the metafile's device units) that is stretched over the image.
    GdiCanvas(QImage& image, const QRectF& deviceFrame, double devicePerMmX, double devicePerMmY);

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
    // A colour and, for a PALETTEINDEX colour, its entry in the selected palette.
    void setTextColor(QColor c, int paletteIndex = -1) {
        dc_.textColor = c;
        dc_.textIndex = paletteIndex;
    }
    void setBkColor(QColor c, int paletteIndex = -1) {
        dc_.bkColor = c;
        dc_.bkIndex = paletteIndex;
    }
    // SETROP2's mode (R2_BLACK = 1 to R2_WHITE = 16) for the pens and the fills.
    void setRop2(int mode) {
        if (mode >= 1 && mode <= 16)
            dc_.rop2 = mode;
    }
    // The selected logical palette (shared with the player's object table), or the default one.
    void selectPalette(std::shared_ptr<const GdiPalette> palette) {
        dc_.palette = std::move(palette);
    }
    const GdiPalette& palette() const { return dc_.palette ? *dc_.palette : defaultPalette(); }
    QColor colorOf(QColor rgb, int paletteIndex) const;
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
    // With rises (ETO_PDY), each character also moves the next one up by its rise.
    void text(QPointF at, const QString& string, const std::vector<double>& advances,
              const QRectF& opaqueBox, bool fillBox, const std::vector<double>& rises = {});
    // A bitmap's source rectangle over a logical rectangle.
    void bitmap(const QRectF& target, const QImage& image, const QRectF& source,
                const BlitMode& mode = {});
    // A bitmap record's picture over a logical rectangle: a negative extent mirrors it.
    void blit(QRectF target, QImage image, QRectF source, const BlitMode& mode = {});
    // A bitmap record without a bitmap: its raster operation of the brush and the picture
    // (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, ...); one that needs a source draws nothing.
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

    // For a player that draws through the same painter (EMF+): the painter with the device
    // context's clip and its logical-to-image transform applied, and the mapping of the
    // metafile's device units (the frame) onto the image. The painter may be given opaque solid
    // colours only: Qt hands every other fill (translucent colours, gradients, patterns, images,
    // composition modes) to threads of its own, which the helper's filter kills. Those go to
    // composeFill and composeStroke, which draw them in pixels here, inside the clip.
    void composeFill(const QPainterPath& path, const QTransform& toImage,
                     const PixelSource& source);
    void composeStroke(const QPainterPath& path, const QTransform& toImage, const QPen& pen,
                       const PixelSource& source);
    QPainter& painter() {
        apply();
        return painter_;
    }
    const QTransform& deviceToImage() const { return deviceToImage_; }
    QImage& image() { return image_; }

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
        int textIndex = -1, bkIndex = -1;
        int rop2 = 13; // R2_COPYPEN
        std::shared_ptr<const GdiPalette> palette;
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
    // A brush's colour at each image pixel: solid, hatched on the background colour (or with
    // transparent gaps), or its pattern repeated from the image's corner.
    PixelSource brushSource(const GdiBrush& brush) const;
    // A path (in the units that toImage maps to image pixels) filled with a brush, or stroked
    // with a pen, under the binary raster operation and the clip. Solid colours drawn over go to
    // the painter; everything else is composed in pixels (metafile/PixelCompose.h).
    void fillShape(const QPainterPath& path, const QTransform& toImage, const GdiBrush& brush);
    void strokeShape(const QPainterPath& path, const QTransform& toImage, const QPen& pen);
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
