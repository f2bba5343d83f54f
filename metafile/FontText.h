#pragma once
// Text of a metafile font: bytes in the font's Windows character set.

#include <QByteArrayView>
#include <QString>

namespace metafile {

// Decodes text written with a font of the given Windows character set (lfCharSet). Cyrillic
// fonts use Windows-1251; so does the default set, as on the Russian Windows the tests come from.
QString decodeFontText(QByteArrayView bytes, unsigned charSet);

// Text of a wide-character record: UTF-16 in little-endian byte order, two bytes a character.
QString decodeUtf16Text(QByteArrayView bytes);

// Trailing zeros pad some producers' strings; they are not drawn.
void chopTrailingZeros(QString& text);

} // namespace metafile
