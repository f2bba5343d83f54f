#include "forms/_result.h"

TForm3::TForm3(QWidget* parent)
    : QWidget(parent) {}
