// The EMF+ player's text: strings laid out in their rectangle by their format, and driver
// strings at their glyphs' positions, filled as glyph outlines in the font's size.

#include "metafile/EmfPlusFills.h"
#include "metafile/EmfPlusPlayer.h"
#include "metafile/EmfPlusRecords.h"
#include "metafile/FontText.h"
#include "metafile/GdiCanvas.h"
#include "metafile/GdiCanvasDetail.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include <cmath>

namespace metafile {
using namespace emfplus;
using detail::reasonable;

namespace {

// Turns EMF+ text records into filled glyph outlines. string() and driverString() check a record
// and build one path from it, and drawGlyphs() fills that path on the canvas image. The path is
// laid out with a font of kProbe pixels, so measures in world units are divided by k, the ratio of
// the real em size to kProbe, and the final transform multiplies by k again. A false return means
// the record could not be read or is not supported; true also covers text with nothing visible to
// draw.
constexpr int kMaxTextLines = 1000;
constexpr quint32 kMaxTextChars = 65536;
constexpr double kProbe = 100; // glyphs are laid out at this pixel size and scaled

} // namespace

// Unit 0 keeps the size as world units. Other sizes become pixels and are divided by the page's
// own factor: 16 pixels under a page scale of 2 and a page unit of one pixel give 8, which the
// page scale later brings back to 16.
double EmfPlusPlayer::fontEm(const Font& font) const {
    if (font.unit == 0)
        return font.emSize;
    return font.emSize * unitPixels(font.unit, true) /
           (state_.pageScale * unitPixels(state_.pageUnit, true));
}

namespace {

// Hinting is off because the outlines are scaled afterwards, and a fit to the 100-pixel grid would
// be scaled with them. Style bits 1 and 2 are handled here, bits 4 and 8 by decorate().
QFont probeFont(const Font& f) {
    QFont font(f.family.isEmpty() ? QStringLiteral("Liberation Sans") : f.family);
    font.setPixelSize(int(kProbe));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight((f.style & 1) ? QFont::Bold : QFont::Normal);
    font.setItalic(f.style & 2);
    return font;
}

// Outlines carry no decorations: the lines are drawn as the font's metrics place them.
void decorate(QPainterPath& glyphs, const Font& f, const QFontMetricsF& m, QPointF baseline,
              double width) {
    if (f.style & 4)
        glyphs.addRect(QRectF(baseline.x(), baseline.y() + m.underlinePos(), width, m.lineWidth()));
    if (f.style & 8)
        glyphs.addRect(QRectF(baseline.x(), baseline.y() - m.strikeOutPos(), width, m.lineWidth()));
}

} // namespace

// clipRect is in the glyphs' own units, before t is applied, and may be null. A solid brush goes
// through the painter; other brushes are composed from a coverage mask and brush pixels.
bool EmfPlusPlayer::drawGlyphs(const QPainterPath& glyphs, const QBrush& brush, const QTransform& t,
                               const QRectF* clipRect) {
    if (!reasonable(t.mapRect(glyphs.controlPointRect())))
        return true;
    if (isSolid(brush)) {
        QPainter& p = begin(t);
        // Without a clip in the state there is nothing to intersect with, so the rectangle becomes
        // the clip.
        if (clipRect)
            p.setClipRect(*clipRect, state_.clip ? Qt::IntersectClip : Qt::ReplaceClip);
        p.fillPath(glyphs, brush.color());
        end();
        return true;
    }
    QPainterPath shape = glyphs;
    // The mask path has no painter clip for the box, so the outline itself is cut. Path
    // intersection grows costly with the element count, hence the limit.
    if (clipRect && glyphs.elementCount() <= kMaxClipElements) {
        QPainterPath box;
        box.addRect(*clipRect);
        shape = glyphs.intersected(box);
    }
    composeOver(canvas_.image(), fillCoverage(shape, t, canvas_.image().size(), state_.clip),
                brushPixels(brush, t));
    return true;
}

bool EmfPlusPlayer::string(quint16 flags, RecordReader& r) {
    const Font* font = get<Font>(flags & 0xFF);
    const quint32 brushValue = r.u32(0), formatId = r.u32(4), length = r.u32(8);
    const std::optional<QRectF> layout = readRect(r, 12, false);
    if (r.bad() || !font || !layout || !r.fitsArray(28, length, 2))
        return false;
    const std::optional<QBrush> brush = brushOf(flags, brushValue, nullptr);
    if (!brush)
        return false;
    if (!qGuiApp) // no fonts without the GUI application
        return true;
    const StringFormat format =
        get<StringFormat>(formatId) ? *get<StringFormat>(formatId) : StringFormat{};
    // No layout takes more characters than a picture shows.
    QString text = decodeUtf16Text(r.bytes(28, quint64(std::min(length, kMaxTextChars)) * 2));
    chopTrailingZeros(text);
    // CR LF is reduced first, so that it makes one break and leaves no CR behind. QTextLayout
    // breaks lines at LineSeparator, not at a plain LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const double em = fontEm(*font);
    const QTransform toImage = worldToImage();
    // The root of the determinant is the mean scale: 2 across and 8 down give 4, so an em of 12 is
    // 48 pixels. The negated comparison below also rejects NaN, and it ensures em is positive
    // before anything is divided by k.
    const double pixels = em * std::sqrt(std::abs(toImage.determinant()));
    if (text.isEmpty() || !(pixels > 0.3) || pixels > 20000)
        return true;

    const QFont qfont = probeFont(*font);
    const QFontMetricsF m(qfont);
    const double k = em / kProbe; // world units a font unit
    const double lead = format.leadingMargin * kProbe, trail = format.trailingMargin * kProbe;
    const double boxW = layout->width() / k, boxH = layout->height() / k;
    const bool wraps = layout->width() > 0 && !(format.flags & 0x1000);
    // Margins wider than the box would give a negative width; 1 is the floor.
    const double lineWidth = std::max(boxW - lead - trail, 1.0);
    QTextLayout lines(text, qfont);
    QTextOption option;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    lines.setTextOption(option);
    lines.setCacheEnabled(true);
    lines.beginLayout();
    std::vector<QTextLine> laid;
    double height = 0;
    while (laid.size() < std::size_t(kMaxTextLines)) {
        QTextLine line = lines.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wraps ? lineWidth : 1e6);
        line.setPosition(QPointF(0, height));
        height += m.lineSpacing();
        laid.push_back(line);
    }
    lines.endLayout();

    double top = 0;
    // With a box height of 1000 and 240 of text, centring starts at 380. A rectangle without
    // height acts as an anchor line, so the same text starts at -120.
    if (format.lineAlign == 1)
        top = layout->height() > 0 ? (boxH - height) / 2 : -height / 2;
    else if (format.lineAlign == 2)
        top = layout->height() > 0 ? boxH - height : -height;
    QPainterPath glyphs;
    for (const QTextLine& line : laid) {
        const double natural = line.naturalTextWidth();
        double x = lead;
        if (format.align == 1)
            x = layout->width() > 0 ? lead + (lineWidth - natural) / 2 : -natural / 2;
        else if (format.align == 2)
            x = layout->width() > 0 ? boxW - trail - natural : -natural;
        const QPointF baseline(x, top + line.y() + m.ascent());
        glyphs.addText(baseline, qfont, text.mid(line.textStart(), line.textLength()));
        decorate(glyphs, *font, m, baseline, natural);
    }
    // Under the default odd-even rule, overlapping glyphs and decoration bars would cut holes in
    // one another.
    glyphs.setFillRule(Qt::WindingFill);
    // Order matters: the layout corner is in world units, so it is added after the scaling by k.
    const QTransform t =
        QTransform::fromScale(k, k) * QTransform::fromTranslate(layout->x(), layout->y()) * toImage;
    // The layout rectangle clips the text unless the format says otherwise.
    const QRectF box(0, 0, boxW, boxH);
    const bool clips = layout->width() > 0 && layout->height() > 0 && !(format.flags & 0x4000);
    return drawGlyphs(glyphs, *brush, t, clips ? &box : nullptr);
}

bool EmfPlusPlayer::driverString(quint16 flags, RecordReader& r) {
    const Font* font = get<Font>(flags & 0xFF);
    const quint32 brushValue = r.u32(0), options = r.u32(4), matrixPresent = r.u32(8),
                  count = r.u32(12);
    if (r.bad() || !font || !r.fitsArray(16, count, 2))
        return false;
    // Glyph numbers of the writer's font mean nothing in another font: only characters are
    // drawn from EMF+.
    if (!(options & kDriverCmapLookup))
        return false;
    const std::optional<QBrush> brush = brushOf(flags, brushValue, nullptr);
    if (!brush)
        return false;
    // Characters, positions and matrix follow one another without padding: for 5 characters the
    // positions start at 16 + 10 = 26 and the matrix at 26 + 40 = 66.
    const quint64 positionsAt = 16 + quint64(count) * 2;
    const QPolygonF positions = readPoints(r, positionsAt, count, 0);
    if (count == 0)
        return true;
    if (positions.size() != qsizetype(count))
        return false;
    QTransform matrix;
    if (matrixPresent) {
        const std::optional<QTransform> m = readMatrix(r, positionsAt + quint64(count) * 8);
        if (!m)
            return false;
        matrix = *m;
    }
    if (!qGuiApp)
        return true;
    const QString text = decodeUtf16Text(r.bytes(16, quint64(std::min(count, kMaxTextChars)) * 2));
    const double em = fontEm(*font);
    const QTransform toImage = matrix * worldToImage();
    const double pixels = em * std::sqrt(std::abs(toImage.determinant()));
    if (!(pixels > 0.3) || pixels > 20000)
        return true;
    const QFont qfont = probeFont(*font);
    const QFontMetricsF m(qfont);
    const double k = em / kProbe;
    QPainterPath glyphs;
    // With this option the first position alone is used and the font's advances place the rest.
    if (options & kDriverRealizedAdvance) {
        const QPointF at = positions.first() / k;
        glyphs.addText(at, qfont, text);
        decorate(glyphs, *font, m, at, m.horizontalAdvance(text));
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is one glyph, drawn at the high half's position; the low half's
            // position is skipped.
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            glyphs.addText(positions[i] / k, qfont, text.mid(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
        }
        if (font->style & 12)
            decorate(glyphs, *font, m, positions.first() / k,
                     (positions.last().x() - positions.first().x()) / k +
                         m.horizontalAdvance(text.right(1)));
    }
    glyphs.setFillRule(Qt::WindingFill);
    return drawGlyphs(glyphs, *brush, QTransform::fromScale(k, k) * toImage, nullptr);
}

} // namespace metafile
