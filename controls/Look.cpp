/*
 * Sets the application-wide style, palette and default font, and builds fonts by family name and
 * pixel height. Substitutions are registered under the design names, so a font from makeFont()
 * keeps its design name and Qt picks the free face when it resolves the font.
 */
#include "controls/Look.h"
#include "controls/Fonts.h"
#include "graphics/Colors.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace platform {

void applyLook(QApplication& app, const QStringList& namesKnown) {
    if (!namesKnown.contains(controls::kCourierNew))
        QFont::insertSubstitution(controls::kCourierNew, QStringLiteral("Liberation Mono"));
    if (!namesKnown.contains(controls::kMsSansSerif))
        QFont::insertSubstitution(controls::kMsSansSerif, QStringLiteral("Liberation Sans"));
    // create() returns null when Qt has no such style, and the current one then stays. The
    // application takes ownership of the style.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        app.setStyle(style);

    QPalette palette;
    const QColor face = toQColor(clBtnFace);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Base, toQColor(systemColor(0x05)));
    palette.setColor(QPalette::WindowText, toQColor(clWindowText));
    palette.setColor(QPalette::Text, toQColor(clWindowText));
    palette.setColor(QPalette::ButtonText, toQColor(clWindowText));
    palette.setColor(QPalette::Light, toQColor(clBtnHighlight));
    palette.setColor(QPalette::Midlight, face);
    palette.setColor(QPalette::Mid, toQColor(clBtnShadow));
    palette.setColor(QPalette::Dark, toQColor(clBtnShadow));
    palette.setColor(QPalette::Shadow, toQColor(systemColor(0x15)));
    palette.setColor(QPalette::Highlight, toQColor(systemColor(0x0D)));
    palette.setColor(QPalette::HighlightedText, toQColor(systemColor(0x0E)));
    // Without a group, setColor() fills the active, inactive and disabled groups alike, so the
    // disabled greys must come after the general text colours.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, toQColor(clGrayText));
    palette.setColor(QPalette::Disabled, QPalette::Text, toQColor(clGrayText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, toQColor(clGrayText));
    app.setPalette(palette);
    app.setFont(controls::windowFont());
}

QFont makeFont(const QString& family, int pixelHeight, bool bold) {
    QFont font(family);
    // Pixels, not points, so the height does not change with the screen's DPI.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

} // namespace platform
