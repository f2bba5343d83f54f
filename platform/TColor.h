#pragma once
// TColor: a 32-bit colour value. A high byte of 0x80 names a system colour by its low byte;
// any other value is RGB with red in the low byte. Plain values, so that the quiz core can name
// the grade colours without the drawing layer; graphics/Colors.h turns them into QColor.

#include <cstdint>

namespace platform {

using TColor = std::int32_t;

constexpr TColor systemColor(int index) {
    return TColor(0x80000000u | unsigned(index));
}

inline constexpr TColor clWindowText = systemColor(0x08);
inline constexpr TColor clBtnFace = systemColor(0x0F);
inline constexpr TColor clBtnShadow = systemColor(0x10);
inline constexpr TColor clGrayText = systemColor(0x11);
inline constexpr TColor clBtnHighlight = systemColor(0x14);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clWhite = 0xFFFFFF;

} // namespace platform
