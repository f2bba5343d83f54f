#pragma once
// What the parts of the GDI device context share (metafile/GdiCanvas*.cpp): the bounds beyond
// which a drawing is taken for a broken or hostile one.

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace metafile::detail {

inline constexpr double kMaxPenWidth = 10000; // QPen refuses widths from somewhere below 1e5

inline double lengthOf(QPointF p) {
    return std::hypot(p.x(), p.y());
}

// A transform that stretches one axis a thousand times more than the other.
inline bool lopsided(const QTransform& t) {
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    return !(std::min(sx, sy) * 1000 >= std::max(sx, sy));
}

// A drawing whose pixels lie this far off the image is a broken or hostile one: nothing of it
// would show, and stroking it would cost without end.
inline bool reasonable(const QRectF& imageBox) {
    constexpr double kFar = 1e6;
    return std::isfinite(imageBox.left()) && std::isfinite(imageBox.top()) &&
           std::isfinite(imageBox.right()) && std::isfinite(imageBox.bottom()) &&
           std::abs(imageBox.left()) < kFar && std::abs(imageBox.right()) < kFar &&
           std::abs(imageBox.top()) < kFar && std::abs(imageBox.bottom()) < kFar;
}

} // namespace metafile::detail
