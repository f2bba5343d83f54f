#pragma once
// The decoders of kelto-metafile: one function per format, each drawing the whole metafile
// stretched over an image of the given size. A null image means the metafile is not valid.
// These run inside the helper process only; the program itself never calls them.

#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace metafile {

QImage renderWmf(QByteArrayView bytes, QSize size);
QImage renderEmf(QByteArrayView bytes, QSize size);

// Whether drawing the metafile may need fonts: it has a text record, or it cannot be walked
// record by record. Text needs a GUI application, whose font database costs more than the
// drawing; a metafile of lines and fills is drawn without one.
bool wmfMayDrawText(QByteArrayView bytes);
bool emfMayDrawText(QByteArrayView bytes);

} // namespace metafile
