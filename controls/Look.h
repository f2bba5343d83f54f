#pragma once
// The program's look: Qt's Windows style, the classic palette and metric-compatible fonts in
// place of the Windows ones. Applied once at start-up, and by window tests.

#include <QFont>
#include <QString>
#include <QStringList>

class QApplication;

namespace platform {

// namesKnown: the design names that the font configuration already gives to the free fonts
// (app/FontConfigAhead.h); those are found as they are, without a substitution, whose lookup
// costs the first frame fallback lists of its own. The font drawn is the same.
void applyLook(QApplication& app, const QStringList& namesKnown = {});

// A font by its Windows face name and character height in pixels.
QFont makeFont(const QString& family, int pixelHeight, bool bold = false);

} // namespace platform
