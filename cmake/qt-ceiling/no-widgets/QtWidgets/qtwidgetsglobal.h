// Every header of Qt Widgets includes this one first. On the include path of a layer held to
// Qt Core or Qt Gui it stands in front of Qt's own; see kelto_qt_ceiling.
#error "This layer has no widgets: the source reaches a Qt Widgets header."
