#pragma once
// Text inside the program is Windows-1251 bytes; it becomes Unicode only where it reaches a
// widget, a message or a file name.

#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString fromCp1251(std::string_view bytes);
std::string toCp1251(const QString& text);

} // namespace platform
