#include "graphics/Colors.h"

namespace platform {

namespace {
// The classic system palette, indexed by the low byte of a system colour.
QRgb systemRgb(int index) {
    switch (index) {
    case 0x08:
        return qRgb(0x00, 0x00, 0x00); // window text
    case 0x0F:
        return qRgb(0xC0, 0xC0, 0xC0); // button face
    case 0x10:
        return qRgb(0x80, 0x80, 0x80); // button shadow
    case 0x11:
        return qRgb(0x80, 0x80, 0x80); // grey text
    case 0x14:
        return qRgb(0xFF, 0xFF, 0xFF); // button highlight
    case 0x05:
        return qRgb(0xFF, 0xFF, 0xFF); // window
    case 0x12:
        return qRgb(0x00, 0x00, 0x00); // button text
    case 0x0D:
        return qRgb(0x00, 0x00, 0x80); // highlight
    case 0x0E:
        return qRgb(0xFF, 0xFF, 0xFF); // highlight text
    case 0x15:
        return qRgb(0x40, 0x40, 0x40); // 3D dark shadow
    case 0x16:
        return qRgb(0xC0, 0xC0, 0xC0); // 3D light
    default:
        return qRgb(0x00, 0x00, 0x00);
    }
}
} // namespace

QColor toQColor(TColor color) {
    const auto value = std::uint32_t(color);
    if ((value & 0xFF000000u) == 0x80000000u)
        return QColor(systemRgb(int(value & 0xFFu)));
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

} // namespace platform
