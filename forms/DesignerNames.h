#pragma once
// A window builds its rows of like controls in a loop; the designer's names (RadioButton1,
// BitBtn2 ...) still point at them, in the row's order.

#include <array>
#include <cstddef>

template <class Control, std::size_t N>
void giveDesignerNames(const std::array<Control*, N>& row, const std::array<Control**, N>& names) {
    for (std::size_t i = 0; i < N; ++i)
        *names[i] = row[i];
}
