// A second reference for bench_startup.sh: the empty window with one labelled button, the least
// a window with text costs (the font system) over the empty one.

#include "FirstPaintExit.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(573, 221);
    auto* button = new QPushButton(QStringLiteral("Выход"), &window);
    button->setGeometry(4, 192, 109, 25);
    new FirstPaintExit(&window);
    window.show();
    return QApplication::exec();
}
