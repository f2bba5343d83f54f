#pragma once
// Metafiles are decoded by the helper program kelto-metafile (found by MetafileHelperPath.h):
// the decoders are not safe to run inside the program, so a crash or a hang there costs only
// the picture. The helper is treated as a stranger: it runs in a process group of its own that
// is killed as a whole, and no more of its answer is read than a picture of the asked size can
// be.

#include "platform/MetafileHelperPath.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QObject;

namespace platform {

// The helper's limit on one picture; after it the helper is killed.
inline constexpr int kMetafileTimeoutMs = 5000;

// Draws a metafile ("wmf" or "emf") at size through the helper. Returns a null image when the
// helper fails, crashes, runs out of time or answers with anything but a picture of that size.
// Each helper draws one picture and ends, so that one broken picture never affects the next.
QImage renderMetafile(const QByteArray& bytes, const QByteArray& format, QSize size);

// From now on one helper is kept started ahead of need, its fonts ready, and started again
// after each use: a question with a metafile then costs about what one with a bitmap does.
// Without it (the checker) each picture starts its own helper. Needs the application object.
void prepareMetafileHelper();

} // namespace platform
