#pragma once
// One report as one line of JSON (UTF-8), fields in a fixed order for authors and scripts.

#include "check/CheckFile.h"

#include <QByteArray>

namespace check {

QByteArray toJsonLine(const FileReport& report);

// A JSON string literal, quotes included.
QByteArray jsonString(const QString& text);

} // namespace check
