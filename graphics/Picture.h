#pragma once
// Pictures named by test files: the name is Windows-1251 text written on Windows, the format is
// chosen by the extension alone (bmp, ico, wmf, emf).

#include "platform/TestFileName.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <string_view>

namespace platform {

// The drawing size of every picture of the question window.
inline constexpr QSize kPictureSize{200, 200};

// Loads the picture named by a test file, drawn or scaled to size (proportions not kept).
// Throws EInvalidGraphic for an unknown extension or content the decoder rejects, EFOpenError
// ("Cannot open file %s" with the name as the test file gives it) when it cannot be opened.
QImage loadPicture(std::string_view cp1251Name, QSize size = kPictureSize,
                   const QString& dir = QStringLiteral("."));

// Reads the picture named by a test file and, when it is a metafile, has it drawn ahead
// (drawMetafileAhead), for the loadPicture of the question that will show it: that load reads
// the file again and takes the drawing when the bytes are still the same. Any other picture
// drops the one drawn ahead. Nothing here is reported: a failure is left for that load to find
// and report as always. Does nothing while no metafile helper is kept ready.
void loadPictureAhead(std::string_view cp1251Name, QSize size = kPictureSize,
                      const QString& dir = QStringLiteral("."));

// Decodes the bytes of a picture file in the format that its extension names ("bmp", "ico",
// "wmf", "emf", any case), drawn or scaled to size. Throws EInvalidGraphic like loadPicture.
QImage decodePicture(const QByteArray& bytes, const QString& extension, QSize size = kPictureSize);

} // namespace platform
