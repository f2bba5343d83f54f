// Every header of Qt Widgets includes this one first; see ../QtGui/qtguiglobal.h.
#error "This layer links Qt Core only: the source reaches a Qt Widgets header."
