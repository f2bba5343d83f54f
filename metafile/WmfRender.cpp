// WMF: libwmf's player walks the records; the drawing back end below paints them with QPainter.
// libwmf's own back ends lose colours, fills and Cyrillic text, so the player only parses.

#include "metafile/FontText.h"
#include "metafile/MetafileRender.h"
#include "platform/PictureChecks.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>

#include <cmath>
#include <memory>

namespace metafile {
namespace {

struct Canvas {
    QPainter* painter = nullptr;
    QTransform toImage; // device coordinates of the player -> pixels of the image
};

// Allocated through libwmf so that it is released with the API.
struct DeviceData {
    Canvas* canvas;
};

Canvas& canvasOf(wmfAPI* api) {
    return *static_cast<DeviceData*>(api->device_data)->canvas;
}

QColor colorOf(const wmfRGB& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}
QPointF pointOf(const wmfD_Coord& c) {
    return QPointF(c.x, c.y);
}
QRectF rectOf(const wmfD_Coord& tl, const wmfD_Coord& br) {
    return QRectF(pointOf(tl), pointOf(br)).normalized();
}

QFont fontOf(const wmfFont* font, double pixelHeight) {
    QFont f;
    if (font && font->lfFaceName && *font->lfFaceName)
        f.setFamily(decodeFontText(font->lfFaceName, font->lfCharSet));
    else
        f.setFamily(QStringLiteral("Liberation Sans"));
    f.setPixelSize(std::max(1, qRound(pixelHeight)));
    if (font) {
        f.setWeight(font->lfWeight >= 600 ? QFont::Bold : QFont::Normal);
        f.setItalic(font->lfItalic != 0);
        f.setUnderline(font->lfUnderline != 0);
        f.setStrikeOut(font->lfStrikeOut != 0);
    }
    return f;
}

QPen penOf(const wmfDC* dc, double scale) {
    const wmfPen* pen = dc->pen;
    if (!pen || (pen->lopnStyle & PS_STYLE_MASK) == PS_NULL)
        return Qt::NoPen;
    QPen p(colorOf(pen->lopnColor));
    // Widths below one pixel draw as one pixel, as GDI does.
    const double width = pen->width * scale;
    p.setWidthF(width < 1.0 ? 0.0 : pen->width);
    switch (pen->lopnStyle & PS_STYLE_MASK) {
    case PS_DASH:
        p.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
    case PS_ALTERNATE:
        p.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        p.setStyle(Qt::DashDotLine);
        break;
    case PS_DASHDOTDOT:
        p.setStyle(Qt::DashDotDotLine);
        break;
    default:
        p.setStyle(Qt::SolidLine);
    }
    switch (pen->lopnStyle & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
        p.setCapStyle(Qt::SquareCap);
        break;
    case PS_ENDCAP_FLAT:
        p.setCapStyle(Qt::FlatCap);
        break;
    default:
        p.setCapStyle(Qt::RoundCap);
    }
    switch (pen->lopnStyle & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
        p.setJoinStyle(Qt::BevelJoin);
        break;
    case PS_JOIN_MITER:
        p.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        p.setJoinStyle(Qt::RoundJoin);
    }
    return p;
}

QBrush brushOf(const wmfDC* dc) {
    const wmfBrush* brush = dc->brush;
    if (!brush || brush->lbStyle == BS_NULL)
        return Qt::NoBrush;
    const QColor color = colorOf(brush->lbColor);
    if (brush->lbStyle == BS_HATCHED) {
        switch (brush->lbHatch) {
        case HS_HORIZONTAL:
            return QBrush(color, Qt::HorPattern);
        case HS_VERTICAL:
            return QBrush(color, Qt::VerPattern);
        case HS_FDIAGONAL:
            return QBrush(color, Qt::FDiagPattern);
        case HS_BDIAGONAL:
            return QBrush(color, Qt::BDiagPattern);
        case HS_CROSS:
            return QBrush(color, Qt::CrossPattern);
        default:
            return QBrush(color, Qt::DiagCrossPattern);
        }
    }
    if ((brush->lbStyle == BS_PATTERN || brush->lbStyle == BS_DIBPATTERN ||
         brush->lbStyle == BS_DIBPATTERNPT) &&
        brush->bmp.data)
        return QBrush(*static_cast<const QImage*>(brush->bmp.data));
    return QBrush(color);
}

double scaleOf(const Canvas& canvas) {
    return std::sqrt(std::abs(canvas.toImage.m11() * canvas.toImage.m22()));
}

// Sets pen and brush of the current DC; a hatch on an opaque background fills it first.
void useDc(Canvas& canvas, const wmfDC* dc, bool fill) {
    canvas.painter->setPen(penOf(dc, scaleOf(canvas)));
    canvas.painter->setBrush(fill ? brushOf(dc) : QBrush(Qt::NoBrush));
    canvas.painter->setBackgroundMode(dc->bgmode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    canvas.painter->setBackground(colorOf(dc->bgcolor));
}

Qt::FillRule fillRuleOf(const wmfDC* dc) {
    return dc->polyfillmode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

void drawPath(wmfAPI* api, const wmfDC* dc, const QPainterPath& path, bool fill) {
    Canvas& canvas = canvasOf(api);
    useDc(canvas, dc, fill);
    canvas.painter->drawPath(path);
}

// Start and end points of an arc as angles on its ellipse, counter-clockwise as GDI draws.
QPainterPath arcPath(const wmfDrawArc_t* arc, int kind) {
    const QRectF box = rectOf(arc->TL, arc->BR);
    const QPointF c = box.center();
    auto angleOf = [&](const wmfD_Coord& p) {
        const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
        return qRadiansToDegrees(std::atan2(-(p.y - c.y()) / ry, (p.x - c.x()) / rx));
    };
    const double start = angleOf(arc->start);
    double sweep = angleOf(arc->end) - start;
    if (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    if (kind == 2) // pie
        path.moveTo(c);
    else
        path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    if (kind != 0)
        path.closeSubpath();
    return path;
}

void deviceNoop(wmfAPI*) {}
void udataNoop(wmfAPI*, wmfUserData_t*) {}
void floodNoop(wmfAPI*, wmfFlood_t*) {}

void drawPixel(wmfAPI* api, wmfDrawPixel_t* px) {
    Canvas& canvas = canvasOf(api);
    canvas.painter->fillRect(
        QRectF(px->pt.x, px->pt.y, std::max(px->pixel_width, 0.0), std::max(px->pixel_height, 0.0)),
        colorOf(px->color));
}

void drawPie(wmfAPI* api, wmfDrawArc_t* arc) {
    drawPath(api, arc->dc, arcPath(arc, 2), true);
}
void drawChord(wmfAPI* api, wmfDrawArc_t* arc) {
    drawPath(api, arc->dc, arcPath(arc, 1), true);
}
void drawArc(wmfAPI* api, wmfDrawArc_t* arc) {
    drawPath(api, arc->dc, arcPath(arc, 0), false);
}

void drawEllipse(wmfAPI* api, wmfDrawArc_t* arc) {
    QPainterPath path;
    path.addEllipse(rectOf(arc->TL, arc->BR));
    drawPath(api, arc->dc, path, true);
}

void drawLine(wmfAPI* api, wmfDrawLine_t* line) {
    QPainterPath path(pointOf(line->from));
    path.lineTo(pointOf(line->to));
    drawPath(api, line->dc, path, false);
}

QPolygonF polygonOf(const wmfD_Coord* pt, unsigned count) {
    QPolygonF polygon;
    polygon.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        polygon << pointOf(pt[i]);
    return polygon;
}

void polyLine(wmfAPI* api, wmfPolyLine_t* line) {
    if (!line->pt || line->count < 2)
        return;
    QPainterPath path;
    path.addPolygon(polygonOf(line->pt, line->count));
    drawPath(api, line->dc, path, false);
}

void drawPolygon(wmfAPI* api, wmfPolyLine_t* line) {
    if (!line->pt || line->count < 2)
        return;
    QPainterPath path;
    path.addPolygon(polygonOf(line->pt, line->count));
    path.closeSubpath();
    path.setFillRule(fillRuleOf(line->dc));
    drawPath(api, line->dc, path, true);
}

void drawPolyPolygon(wmfAPI* api, wmfPolyPoly_t* poly) {
    if (!poly->pt || !poly->count)
        return;
    QPainterPath path;
    for (unsigned i = 0; i < poly->npoly; ++i) {
        if (!poly->pt[i] || poly->count[i] < 2)
            continue;
        path.addPolygon(polygonOf(poly->pt[i], poly->count[i]));
        path.closeSubpath();
    }
    path.setFillRule(fillRuleOf(poly->dc));
    drawPath(api, poly->dc, path, true);
}

void drawRectangle(wmfAPI* api, wmfDrawRectangle_t* r) {
    QPainterPath path;
    if (r->width > 0 && r->height > 0)
        path.addRoundedRect(rectOf(r->TL, r->BR), r->width / 2, r->height / 2);
    else
        path.addRect(rectOf(r->TL, r->BR));
    drawPath(api, r->dc, path, true);
}

void ropDraw(wmfAPI* api, wmfROP_Draw_t* rop) {
    Canvas& canvas = canvasOf(api);
    const QRectF box = rectOf(rop->TL, rop->BR);
    switch (rop->ROP) {
    case PATCOPY:
        canvas.painter->fillRect(box, brushOf(rop->dc));
        break;
    case BLACKNESS:
        canvas.painter->fillRect(box, Qt::black);
        break;
    case WHITENESS:
        canvas.painter->fillRect(box, Qt::white);
        break;
    default:
        break;
    }
}

// A device-independent bitmap inside a record: given a file header it is a BMP file, checked
// and decoded like any other.
void bmpRead(wmfAPI* api, wmfBMP_Read_t* read) {
    read->bmp.data = nullptr;
    read->bmp.width = 0;
    read->bmp.height = 0;
    if (!read->buffer || read->length < 12 || read->length > (64 << 20))
        return;
    const QByteArrayView dib(reinterpret_cast<const char*>(read->buffer), read->length);
    const auto u32 = [&](int at) {
        return quint32(quint8(dib[at])) | quint32(quint8(dib[at + 1])) << 8 |
               quint32(quint8(dib[at + 2])) << 16 | quint32(quint8(dib[at + 3])) << 24;
    };
    const quint32 headerSize = u32(0);
    if (headerSize != 12 && (headerSize < 40 || dib.size() < 40))
        return;
    const quint32 bits = headerSize == 12
                             ? quint32(quint8(dib[10])) | quint32(quint8(dib[11])) << 8
                             : quint32(quint8(dib[14])) | quint32(quint8(dib[15])) << 8;
    quint64 colours = 0;
    if (bits <= 8)
        colours = (headerSize >= 40 && u32(32) != 0) ? u32(32) : (1u << bits);
    const quint64 masks = (headerSize == 40 && u32(16) == 3) ? 12 : 0;
    const quint64 offBits = 14 + quint64(headerSize) + masks + colours * (headerSize == 12 ? 3 : 4);
    if (offBits > 0xFFFFFFFFull)
        return;

    QByteArray file("BM", 2);
    const quint32 size32 = quint32(std::min<quint64>(14 + dib.size(), 0xFFFFFFFFull));
    for (quint32 v : {size32, 0u, quint32(offBits)})
        file.append(char(v & 0xFF))
            .append(char(v >> 8 & 0xFF))
            .append(char(v >> 16 & 0xFF))
            .append(char(v >> 24));
    file.append(dib);
    const platform::BitmapLayout layout = platform::checkBitmap(file);
    if (!layout.valid())
        return;
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image(reader.size(), reader.imageFormat());
    if (image.isNull())
        return;
    image.fill(0);
    const uchar* const zeroed = image.constBits();
    if (!reader.read(&image) || image.isNull() || image.width() > 0xFFFF ||
        image.height() > 0xFFFF || (layout.runLength && image.constBits() != zeroed))
        return;
    auto* stored = new QImage(
        platform::wholeColours(image).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    read->bmp.data = stored;
    read->bmp.width = static_cast<U16>(stored->width());
    read->bmp.height = static_cast<U16>(stored->height());
    (void)api;
}

void bmpFree(wmfAPI*, wmfBMP* bmp) {
    delete static_cast<QImage*>(bmp->data);
    bmp->data = nullptr;
}

void bmpDraw(wmfAPI* api, wmfBMP_Draw_t* draw) {
    if (!draw->bmp.data)
        return;
    Canvas& canvas = canvasOf(api);
    const QImage& image = *static_cast<const QImage*>(draw->bmp.data);
    const QRectF source(draw->crop.x, draw->crop.y, draw->crop.w, draw->crop.h);
    const QRectF target(draw->pt.x, draw->pt.y, draw->crop.w * draw->pixel_width,
                        draw->crop.h * draw->pixel_height);
    canvas.painter->drawImage(target.normalized(), image, source);
}

void drawText(wmfAPI* api, wmfDrawText_t* text) {
    if (!text->str || !*text->str || !qGuiApp) // no fonts without the GUI application
        return;
    Canvas& canvas = canvasOf(api);
    const wmfDC* dc = text->dc;
    const wmfFont* font = dc->font;
    const QString string = decodeFontText(QByteArrayView(text->str), font ? font->lfCharSet : 1);

    // Text is drawn in pixels, not under the player's transform, so that small device units do
    // not round the font size away; a stretched picture stretches its text.
    const QPointF at = canvas.toImage.map(pointOf(text->pt));
    const double sx = std::abs(canvas.toImage.m11()), sy = std::abs(canvas.toImage.m22());
    const double height = text->font_height * sy;
    if (!(height > 0.5) || height > 10000)
        return;
    QFont f = fontOf(font, height);
    f.setStretch(qBound(1, qRound(100.0 * sx / sy), 4000));

    QPainter& p = *canvas.painter;
    p.save();
    p.resetTransform();
    p.translate(at);
    if (font && font->lfEscapement)
        p.rotate(-font->lfEscapement / 10.0);
    p.setFont(f);
    if (dc->bgmode == OPAQUE) {
        QFontMetricsF m(f);
        p.fillRect(QRectF(0, -m.ascent(), m.horizontalAdvance(string), m.height()),
                   colorOf(dc->bgcolor));
    }
    p.setPen(colorOf(dc->textcolor));
    p.drawText(QPointF(0, 0), string);
    p.restore();
}

QPainterPath rectsPath(const wmfPolyRectangle_t* rects) {
    QPainterPath path;
    for (unsigned i = 0; i < rects->count; ++i)
        path.addRect(rectOf(rects->TL[i], rects->BR[i]));
    return path;
}

void regionFrame(wmfAPI* api, wmfPolyRectangle_t* rects) {
    if (!rects->TL || !rects->BR)
        return;
    Canvas& canvas = canvasOf(api);
    canvas.painter->setPen(QPen(brushOf(rects->dc), std::max(rects->width, rects->height)));
    canvas.painter->setBrush(Qt::NoBrush);
    canvas.painter->drawPath(rectsPath(rects));
}

void regionPaint(wmfAPI* api, wmfPolyRectangle_t* rects) {
    if (!rects->TL || !rects->BR)
        return;
    canvasOf(api).painter->fillPath(rectsPath(rects), brushOf(rects->dc));
}

void regionClip(wmfAPI* api, wmfPolyRectangle_t* rects) {
    Canvas& canvas = canvasOf(api);
    if (!rects->TL || !rects->BR || rects->count == 0) {
        canvas.painter->setClipping(false);
        return;
    }
    canvas.painter->setClipPath(rectsPath(rects), Qt::ReplaceClip);
}

void fontMap(wmfAPI*, wmfFont*) {}

// Width of str in points for a font of one point, as the player lays out aligned text.
float stringWidth(wmfAPI*, wmfFont* font, char* str) {
    if (!str || !qGuiApp)
        return 0;
    // The player asks once per text record; the metrics of a font are kept for the next.
    constexpr double kProbe = 100.0;
    static QHash<QByteArray, QFontMetricsF> known;
    QByteArray key = font && font->lfFaceName ? QByteArray(font->lfFaceName) : QByteArray();
    if (font)
        key += '/' + QByteArray::number(font->lfWeight) + '/' + QByteArray::number(font->lfItalic) +
               '/' + QByteArray::number(font->lfCharSet);
    auto found = known.find(key);
    if (found == known.end())
        found = known.insert(key, QFontMetricsF(fontOf(font, kProbe)));
    const QFontMetricsF& metrics = *found;
    return float(
        metrics.horizontalAdvance(decodeFontText(QByteArrayView(str), font ? font->lfCharSet : 1)) /
        kProbe);
}

// Called by wmf_lite_create: installs this back end.
void installDevice(wmfAPI* api) {
    auto* functions =
        static_cast<wmfFunctionReference*>(wmf_malloc(api, sizeof(wmfFunctionReference)));
    auto* device = static_cast<DeviceData*>(wmf_malloc(api, sizeof(DeviceData)));
    auto* fonts = static_cast<wmfFontData*>(wmf_malloc(api, sizeof(wmfFontData)));
    if (!functions || !device || !fonts)
        return;
    *functions = {};
    functions->device_open = deviceNoop;
    functions->device_close = deviceNoop;
    functions->device_begin = deviceNoop;
    functions->device_end = deviceNoop;
    functions->flood_interior = floodNoop;
    functions->flood_exterior = floodNoop;
    functions->draw_pixel = drawPixel;
    functions->draw_pie = drawPie;
    functions->draw_chord = drawChord;
    functions->draw_arc = drawArc;
    functions->draw_ellipse = drawEllipse;
    functions->draw_line = drawLine;
    functions->poly_line = polyLine;
    functions->draw_polygon = drawPolygon;
    functions->draw_polypolygon = drawPolyPolygon;
    functions->draw_rectangle = drawRectangle;
    functions->rop_draw = ropDraw;
    functions->bmp_draw = bmpDraw;
    functions->bmp_read = bmpRead;
    functions->bmp_free = bmpFree;
    functions->draw_text = drawText;
    functions->udata_init = udataNoop;
    functions->udata_copy = udataNoop;
    functions->udata_set = udataNoop;
    functions->udata_free = udataNoop;
    functions->region_frame = regionFrame;
    functions->region_paint = regionPaint;
    functions->region_clip = regionClip;
    device->canvas = nullptr;
    fonts->map = fontMap;
    fonts->stringwidth = stringWidth;
    fonts->user_data = nullptr;
    api->function_reference = functions;
    api->device_data = device;
    api->font_data = fonts;
}

struct ApiDeleter {
    void operator()(wmfAPI* api) const { wmf_lite_destroy(api); }
};

} // namespace

bool wmfMayDrawText(QByteArrayView bytes) {
    const auto u16 = [&](qsizetype at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8;
    };
    qsizetype at = 0;
    if (bytes.size() >= 22 && u16(0) == 0xCDD7 && u16(2) == 0x9AC6)
        at = 22; // placeable header
    if (at + 18 > bytes.size())
        return true;
    at += qsizetype(u16(at + 2)) * 2; // the header's size in words
    constexpr quint32 kTextOut = 0x0521, kExtTextOut = 0x0A32, kEof = 0;
    while (at + 6 <= bytes.size()) {
        const quint64 words = u16(at) | quint64(u16(at + 2)) << 16;
        const quint32 function = u16(at + 4);
        if (function == kTextOut || function == kExtTextOut)
            return true;
        if (function == kEof)
            return false;
        if (words < 3 || words * 2 > quint64(bytes.size() - at))
            return true;
        at += qsizetype(words * 2);
    }
    return true;
}

QImage renderWmf(QByteArrayView bytes, QSize size) {
    if (bytes.size() < 18 || size.isEmpty())
        return {};
    wmfAPI_Options options{};
    options.function = installDevice;
    wmfAPI* raw = nullptr;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_lite_create(&raw, flags, &options) != wmf_E_None || !raw) {
        if (raw)
            wmf_lite_destroy(raw);
        return {};
    }
    std::unique_ptr<wmfAPI, ApiDeleter> api(raw);
    if (!api->device_data || !api->function_reference || !api->font_data)
        return {};

    QByteArray data(bytes.data(), bytes.size()); // the player wants a writable buffer
    if (wmf_mem_open(api.get(), reinterpret_cast<unsigned char*>(data.data()), long(data.size())) !=
        wmf_E_None)
        return {};
    wmfD_Rect box{};
    if (wmf_scan(api.get(), 0, &box) != wmf_E_None)
        return {};
    const double width = double(box.BR.x) - box.TL.x, height = double(box.BR.y) - box.TL.y;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return {};

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Canvas canvas;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    canvas.painter = &painter;
    canvas.toImage = QTransform::fromScale(size.width() / width, size.height() / height)
                         .translate(-box.TL.x, -box.TL.y);
    painter.setTransform(canvas.toImage);
    static_cast<DeviceData*>(api->device_data)->canvas = &canvas;
    const wmf_error_t played = wmf_play(api.get(), 0, &box);
    painter.end();
    static_cast<DeviceData*>(api->device_data)->canvas = nullptr;
    if (played != wmf_E_None)
        return {};
    return image;
}

} // namespace metafile
