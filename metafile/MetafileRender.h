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

} // namespace metafile
