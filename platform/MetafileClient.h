#pragma once
// Metafiles are decoded by the helper program kelto-metafile, beside the program's executable:
// the decoders are not safe to run inside the program, so a crash or a hang there costs only
// the picture.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// The helper's limit on one picture; after it the helper is killed.
inline constexpr int kMetafileTimeoutMs = 5000;

// The helper's path: kelto-metafile in the folder of the running executable, unless another
// program was set in its place (tests use that to stand in a failing helper; empty restores).
QString metafileHelperPath();
void setMetafileHelperPath(const QString& path);

// Draws a metafile ("wmf" or "emf") at size through the helper. Returns a null image when the
// helper fails, crashes, runs out of time or answers with anything but a picture of that size.
QImage renderMetafile(const QByteArray& bytes, const QByteArray& format, QSize size);

} // namespace platform
