#pragma once
// Text inside the program is Windows-1251 bytes; it becomes Unicode only where it reaches a
// widget, a message or a file name.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace platform {

class StringList;

QString fromCp1251(std::string_view bytes);
// The lines of a list, each decoded; and as one text, joined by line feeds.
QStringList decodedLines(const StringList& lines);
QString fromCp1251Lines(const StringList& lines);
std::string toCp1251(const QString& text);

} // namespace platform
