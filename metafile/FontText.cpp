/*
 * Turns the bytes of metafile text into strings by two separate routes. Byte text goes through a
 * decoder picked from the font's character set, with fallbacks when Qt lacks that decoder, and
 * wide text is read as 16-bit units. Neither route strips zero padding, so that takes a separate
 * call, which edits the string in place.
 */
#include "metafile/FontText.h"

#include "platform/ByteReader.h"

#include <QStringDecoder>

namespace metafile {
namespace {

const char* codePageOf(unsigned charSet) {
    switch (charSet) {
    case 2: // symbol fonts map bytes to glyphs one to one
        return "ISO-8859-1";
    case 77:
        return "macintosh";
    case 128:
        return "Shift_JIS";
    case 129:
        return "windows-949";
    case 134:
        return "GBK";
    case 136:
        return "Big5";
    case 161:
        return "windows-1253";
    case 162:
        return "windows-1254";
    case 163:
        return "windows-1258";
    case 177:
        return "windows-1255";
    case 178:
        return "windows-1256";
    case 186:
        return "windows-1257";
    case 222:
        return "windows-874";
    case 238:
        return "windows-1250";
    case 255: // OEM, the DOS code page of a Russian system
        return "IBM866";
    case 1:   // default: the system's code page
    case 204: // Russian
        return "windows-1251";
    default: // ANSI and anything unknown
        return "windows-1252";
    }
}

} // namespace

QString decodeFontText(QByteArrayView bytes, unsigned charSet) {
    QStringDecoder decoder(codePageOf(charSet));
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1252");
    // Latin-1 needs no lookup by name and maps each byte to one character, so this last fallback
    // still gives text.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace metafile

namespace metafile {

QString decodeUtf16Text(QByteArrayView bytes) {
    // An odd last byte is dropped: 5 bytes give 2 characters.
    const qsizetype chars = bytes.size() / 2;
    QString string(chars, Qt::Uninitialized);
    for (qsizetype i = 0; i < chars; ++i)
        string[i] = QChar(platform::loadLe16(bytes.data() + 2 * i));
    return string;
}

// Zeros inside the text stay; a string of zeros alone becomes empty.
void chopTrailingZeros(QString& text) {
    while (!text.isEmpty() && text.back() == QChar(0))
        text.chop(1);
}

} // namespace metafile
