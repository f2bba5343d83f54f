#pragma once
// The program's two fonts, by the names its windows were designed with; the look substitutes
// free fonts of the same metrics for them. Sizes are character heights in pixels.

#include "controls/Look.h"

#include <QFont>
#include <QString>

namespace controls {

inline const QString kCourierNew = QStringLiteral("Courier New");
inline const QString kMsSansSerif = QStringLiteral("MS Sans Serif");

// The fixed-pitch font of the questions, options, list and coloured lines.
inline QFont courierFont(int pixelHeight, bool bold = false) {
    return platform::makeFont(kCourierNew, pixelHeight, bold);
}

// The windows' own font, and a control's until it is given another.
inline QFont windowFont() {
    return platform::makeFont(kMsSansSerif, 11);
}

} // namespace controls
