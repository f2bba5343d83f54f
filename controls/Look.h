#pragma once
// The program's look: Qt's Windows style, the classic palette and metric-compatible fonts in
// place of the Windows ones. Applied once at start-up, and by window tests.

#include <QFont>
#include <QString>

class QApplication;

namespace platform {

void applyLook(QApplication& app);

// A font by its Windows face name and character height in pixels.
QFont makeFont(const QString& family, int pixelHeight, bool bold = false);

} // namespace platform
