#pragma once
// GDI's raster operations as bit operations on the colour of a pixel. A ternary operation's code
// (the third byte of its 32-bit value, 0xCC for SRCCOPY) is the truth table of the result over
// the pattern P, the source S and the destination D: bit (P << 2 | S << 1 | D) of the code is the
// result for those inputs. A binary operation (SETROP2's R2_BLACK = 1 to R2_WHITE = 16) less one
// is the truth table over the pen and the destination: bit (P << 1 | D). Each bit of each colour
// channel is combined on its own, so the table applies to the 24-bit RGB word at once.

#include <QtGlobal>

namespace metafile {

inline constexpr int kRop2CopyPen = 13, kRop2Nop = 11;
inline constexpr quint8 kRopSrcCopy = 0xCC, kRopPatCopy = 0xF0;

// The ternary code of a binary operation: the pen as the pattern, the source left out.
constexpr quint8 rop3OfRop2(int rop2) {
    const unsigned table = unsigned(rop2 - 1) & 0xF;
    quint8 code = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned p = i >> 2, d = i & 1;
        if ((table >> (p << 1 | d)) & 1)
            code = quint8(code | (1u << i));
    }
    return code;
}

// The result of a ternary code on 24-bit RGB words.
constexpr quint32 applyRop3(quint8 code, quint32 p, quint32 s, quint32 d) {
    quint32 result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((code >> i) & 1))
            continue;
        const quint32 tp = (i & 4) ? p : ~p, ts = (i & 2) ? s : ~s, td = (i & 1) ? d : ~d;
        result |= tp & ts & td;
    }
    return result & 0xFFFFFF;
}

// Whether the code's result depends on the source, or on the pattern.
constexpr bool ropUsesSource(quint8 code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}
constexpr bool ropUsesPattern(quint8 code) {
    return (code >> 4) != (code & 0xF);
}

static_assert(rop3OfRop2(kRop2CopyPen) == kRopPatCopy);
static_assert(rop3OfRop2(7) == 0x5A); // R2_XORPEN: PATINVERT
static_assert(rop3OfRop2(6) == 0x55); // R2_NOT: DSTINVERT
static_assert(applyRop3(kRopSrcCopy, 0x123456, 0xABCDEF, 0x777777) == 0xABCDEF);
static_assert(applyRop3(0x88, 0, 0xF0F0F0, 0x3C3C3C) == 0x303030); // SRCAND
static_assert(!ropUsesSource(0x55) && ropUsesSource(0xCC) && ropUsesPattern(0xF0));

} // namespace metafile
