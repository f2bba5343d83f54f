#pragma once
// The setter of a painted control's property: a value equal to the one held changes nothing;
// another is held, the control repaints from its state and tells the property's watchers.

#include <type_traits>

namespace controls {

template <class Control, class T, class Signal>
void assignAndRepaint(Control* control, T& member, const std::type_identity_t<T>& value,
                      Signal changed) {
    if (member == value)
        return;
    member = value;
    control->update();
    emit(control->*changed)(member);
}

} // namespace controls
