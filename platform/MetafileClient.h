#pragma once
// Metafiles are decoded by the helper program kelto-metafile (found by MetafileHelperPath.h):
// the decoders are not safe to run inside the program, so a crash or a hang there costs only
// the picture.

#include "platform/MetafileHelperPath.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// The helper's limit on one picture; after it the helper is killed.
inline constexpr int kMetafileTimeoutMs = 5000;

// Draws a metafile ("wmf" or "emf") at size through the helper. Returns a null image when the
// helper fails, crashes, runs out of time or answers with anything but a picture of that size.
QImage renderMetafile(const QByteArray& bytes, const QByteArray& format, QSize size);

} // namespace platform
