/*
 * Turns the style numbers, colours and sizes of metafile records into Qt pen, hatch, palette and
 * image values, keeping no state but one constant palette and falling back to a default for style
 * values without a case.
 */
#include "metafile/GdiObjects.h"

namespace metafile {

GdiPen penOf(quint32 style, double width, QColor color) {
    GdiPen p;
    p.color = color;
    // A negative width becomes 0, which GdiPen takes as one pixel.
    p.width = std::max(width, 0.0);
    // Line, cap and join sit in separate hex digits and are read independently: 0x2201 gives a
    // dashed line, a flat cap and a mitred join.
    switch (style & 0xF) {
    case 1:
        p.style = Qt::DashLine;
        break;
    case 2:
    case 8:
        p.style = Qt::DotLine;
        break;
    case 3:
        p.style = Qt::DashDotLine;
        break;
    case 4:
        p.style = Qt::DashDotDotLine;
        break;
    case 5:
        p.none = true;
        break;
    default:
        p.style = Qt::SolidLine;
    }
    p.cap = (style & 0xF00) == 0x100   ? Qt::SquareCap
            : (style & 0xF00) == 0x200 ? Qt::FlatCap
                                       : Qt::RoundCap;
    p.join = (style & 0xF000) == 0x1000   ? Qt::BevelJoin
             : (style & 0xF000) == 0x2000 ? Qt::MiterJoin
                                          : Qt::RoundJoin;
    return p;
}

const GdiPalette& defaultPalette() {
    static const GdiPalette colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
        qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
        qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
    return colours;
}

QImage blankPicture(QSize size) {
    // The pixels of a new QImage are uninitialised, so the fill is needed. composeOver and
    // composeRop draw on this format alone.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

Qt::BrushStyle hatchOf(quint32 hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    // 5 and unknown values end here.
    default:
        return Qt::DiagCrossPattern;
    }
}

} // namespace metafile
