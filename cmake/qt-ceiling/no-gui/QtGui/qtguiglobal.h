// Every header of Qt Gui (and so of Qt Widgets) includes this one first. On the include path of a
// layer held to Qt Core it stands in front of Qt's own; see kelto_qt_ceiling.
#error "This layer links Qt Core only: the source reaches a Qt Gui or Qt Widgets header."
