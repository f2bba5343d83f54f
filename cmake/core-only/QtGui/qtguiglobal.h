// Every header of Qt Gui includes this one first. On the include path of a Core-only layer
// (kelto_core_only) it stands in front of Qt's own; see cmake/KeltoTargets.cmake.
#error "This layer links Qt Core only: the source reaches a Qt Gui or Qt Widgets header."
