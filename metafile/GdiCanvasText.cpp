// The device context's text: glyph outlines laid out in the selected font, aligned, advanced
// and turned as GDI places them.

#include "metafile/GdiCanvas.h"

#include "metafile/GdiCanvasDetail.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace metafile {
namespace {

constexpr unsigned kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;

QString familyOf(const GdiFont& font) {
    return font.face.isEmpty() ? QStringLiteral("Liberation Sans") : font.face;
}

} // namespace

using detail::lengthOf;
using detail::reasonable;

void GdiCanvas::text(QPointF at, const QString& string, const std::vector<double>& advances,
                     const QRectF& opaqueBox, bool fillBox, const std::vector<double>& rises) {
    apply();
    if (fillBox && reasonable(painter_.transform().mapRect(opaqueBox)))
        painter_.fillRect(opaqueBox.normalized(), colorOf(dc_.bkColor, dc_.bkIndex));
    if (string.isEmpty() || !qGuiApp) // no fonts without the GUI application
        return;
    const QTransform t = painter_.transform();
    const QPointF ref = (dc_.textAlign & kTaUpdateCp) ? dc_.position : at;
    const QPointF o = t.map(ref);
    const QPointF ux = t.map(ref + QPointF(1, 0)) - o, uy = t.map(ref + QPointF(0, 1)) - o;
    const double sx = lengthOf(ux), sy = lengthOf(uy);
    if (!(sx > 0) || !(sy > 0) || !reasonable(QRectF(o, QSizeF(1, 1))))
        return;

    // Glyphs are laid out at 100 pixels and scaled, so that small sizes keep their proportions.
    constexpr double kProbe = 100;
    const GdiFont& gf = dc_.font;
    QFont font(familyOf(gf));
    font.setPixelSize(int(kProbe));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(gf.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(gf.italic);
    font.setUnderline(gf.underline);
    font.setStrikeOut(gf.strikeOut);
    QFontMetricsF probe(font);
    // Negative heights give the em, positive ones the whole cell; 0 is the default size.
    double em =
        gf.height < 0 ? -gf.height : gf.height * kProbe / (probe.ascent() + probe.descent());
    if (gf.height == 0)
        em = 12 / sy;
    const double pixels = em * sy; // the em in image pixels
    if (!(pixels > 0.3) || pixels > 20000)
        return;
    if (gf.width > 0 && probe.averageCharWidth() > 0) {
        const double natural = probe.averageCharWidth() * em / kProbe;
        font.setStretch(int(std::clamp(100 * gf.width / natural, 1.0, 4000.0)));
        probe = QFontMetricsF(font);
    }
    // Laid out in logical units, then mapped to pixels with the picture's own scale on each
    // axis: a picture stretched over the box stretches its text too.
    const double k = em / kProbe; // logical units a font unit
    double width = 0;
    if (advances.empty())
        width = probe.horizontalAdvance(string) * k;
    else
        for (double a : advances)
            width += a;

    double x = 0, y = 0;
    if ((dc_.textAlign & kTaCenter) == kTaCenter)
        x = -width / 2;
    else if (dc_.textAlign & kTaRight)
        x = -width;
    if ((dc_.textAlign & kTaBaseline) == kTaBaseline)
        y = 0;
    else if (dc_.textAlign & kTaBottom)
        y = -probe.descent() * k;
    else
        y = probe.ascent() * k;

    // The text's own frame (x along the baseline, y down the glyphs) in logical units: turned by
    // the escapement as seen on the device, and upright whichever way the mapping turns the y
    // axis; then mapped like every other shape, so a stretched picture stretches its text.
    const double upright = t.determinant() < 0 ? -1 : 1;
    painter_.save();
    painter_.setTransform(QTransform().rotate(-gf.escapement / 10.0) *
                          QTransform::fromScale(1, upright) *
                          QTransform::fromTranslate(ref.x(), ref.y()) * t);
    if (dc_.opaque && !fillBox)
        painter_.fillRect(
            QRectF(x, y - probe.ascent() * k, width, (probe.ascent() + probe.descent()) * k),
            colorOf(dc_.bkColor, dc_.bkIndex));
    painter_.scale(k, k);
    // Glyphs are filled as outlines: Qt's glyph cache renders bitmaps of transformed glyphs
    // with FreeType, which fails (and Qt reads a null bitmap) for the sizes and shears that a
    // broken picture can ask for.
    QPainterPath glyphs;
    if (advances.empty()) {
        glyphs.addText(QPointF(x / k, y / k), font, string);
    } else {
        double pos = x, rise = 0;
        const auto advance = [&](qsizetype i) {
            if (std::size_t(i) < advances.size())
                pos += advances[std::size_t(i)];
            if (std::size_t(i) < rises.size())
                rise += rises[std::size_t(i)];
        };
        for (qsizetype i = 0; i < string.size(); ++i) {
            const bool pair = string[i].isHighSurrogate() && i + 1 < string.size();
            // A rise goes against the logical y axis, whichever way the mapping turns it.
            glyphs.addText(QPointF(pos / k, (y - rise * upright) / k), font,
                           string.mid(i, pair ? 2 : 1));
            advance(i);
            if (pair)
                advance(i + 1);
            i += pair ? 1 : 0;
        }
    }
    // Outlines carry no decorations: the lines are drawn as the font's metrics place them.
    if (gf.underline)
        glyphs.addRect(QRectF(x / k, y / k + probe.underlinePos(), width / k, probe.lineWidth()));
    if (gf.strikeOut)
        glyphs.addRect(QRectF(x / k, y / k - probe.strikeOutPos(), width / k, probe.lineWidth()));
    glyphs.setFillRule(Qt::WindingFill);
    painter_.fillPath(glyphs, colorOf(dc_.textColor, dc_.textIndex));
    painter_.restore();
    if (dc_.textAlign & kTaUpdateCp)
        dc_.position = ref + QPointF(width, 0);
}

} // namespace metafile
