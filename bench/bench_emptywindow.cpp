// The floor of bench_startup.sh: an empty Qt Widgets window of the menu's size, started and
// ended the same way as the program.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(573, 221);
    window.show();
    return QApplication::exec();
}
