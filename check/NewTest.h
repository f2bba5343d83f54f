#pragma once
// kelto-check --new: a filled-in test file to start from (a title, a note with a picture line,
// two questions of four options and the key), in Windows-1251 with CR LF line ends. An existing
// file is never overwritten.

#include <QByteArray>
#include <string>

namespace check {

// The template's bytes.
QByteArray newTestBytes();

// Writes the template to nativePath; false, with the reason in error, when the name is taken or
// the file cannot be written.
bool writeNewTest(const std::string& nativePath, QByteArray& error);

} // namespace check
