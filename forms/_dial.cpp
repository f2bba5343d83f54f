#include "forms/_dial.h"

TForm4::TForm4(QWidget* parent)
    : QDialog(parent) {}
