#pragma once
// Metafiles are decoded by the helper program kelto-metafile (found by MetafileHelperPath.h):
// the decoders are not safe to run inside the program, so a crash or a hang there costs only
// the picture. The helper is treated as a stranger: it runs in a process group of its own that
// is killed as a whole, and no more of its answer is read than a picture of the asked size can
// be.

#include "graphics/MetafileHelperPath.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

namespace platform {

// The helper's limit on one picture; after it the helper is killed.
inline constexpr int kMetafileTimeoutMs = 5000;

// Draws a metafile ("wmf" or "emf") at size through the helper. Returns a null image when the
// helper fails, crashes, runs out of time or answers with anything but a picture of that size.
// Each helper draws one picture and ends, so that one broken picture never affects the next.
// A picture drawn ahead with the same bytes, format and size is that drawing: taken when it is
// there, waited for as any picture is when it is not (up to the helper's limit, counted from
// when it was asked ahead). Any other picture drawn ahead is dropped.
QImage renderMetafile(const QByteArray& bytes, const QByteArray& format, QSize size);

// Has a metafile drawn ahead of the question that will show it, while the program goes on: the
// helper kept ready takes it at once, and its answer stays here, unseen, until renderMetafile
// asks for the same picture. One picture ahead at a time, each by a helper of its own: a new
// one drops the one before. Does nothing before prepareMetafileHelper (the checker, or a
// program that keeps no helper ready) or for a request that renderMetafile would refuse.
void drawMetafileAhead(const QByteArray& bytes, const QByteArray& format, QSize size);
// Drops the picture drawn ahead, if any, killing its helper.
void dropMetafileAhead();

// From now on one helper is kept started ahead of need, its fonts ready, and started again
// after each use: a question with a metafile then costs about what one with a bitmap does.
// Without it (the checker) each picture starts its own helper. Needs the application object.
void prepareMetafileHelper();
// Whether prepareMetafileHelper has been called.
bool metafileHelperPrepared();
// Runs action from the event loop, in context's thread, once prepareMetafileHelper has been
// called (soon when it has been already); never once context is gone.
void afterMetafileHelperPrepared(QObject* context, std::function<void()> action);

} // namespace platform
