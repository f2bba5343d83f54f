#pragma once
// The objects that a metafile selects into its device context: fonts, pens and brushes as the
// records give them, and the image that a picture is played into.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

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
    int paletteIndex = -1; // a PALETTEINDEX colour: the entry of the selected palette
};

struct GdiBrush {
    bool none = false;
    QColor color = Qt::white;
    Qt::BrushStyle style = Qt::SolidPattern;
    QImage pattern; // a bitmap brush when not null
    int paletteIndex = -1;
};

// A logical palette's colours, in the order of its entries.
using GdiPalette = std::vector<QRgb>;
// The palette that a device context has before one is selected (the system's 20 static colours).
const GdiPalette& defaultPalette();

// A pen from the fields of a LOGPEN or EXTLOGPEN: the style's line, end cap and join bits.
GdiPen penOf(quint32 style, double width, QColor color);
// The pattern of a hatched brush (HS_HORIZONTAL to HS_DIAGCROSS).
Qt::BrushStyle hatchOf(quint32 hatch);

// The image a metafile is played into: transparent where the picture draws nothing.
QImage blankPicture(QSize size);

} // namespace metafile
