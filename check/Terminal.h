#pragma once
// Text for a terminal: whatever a test file or a file name holds is shown, never obeyed. Control
// characters (ESC, CR, line feeds, the C1 controls such as U+0098 that Windows-1251 byte 0x98
// becomes, and the marks that turn the direction of text) become visible escapes like "\x1b",
// so that a name or a title can neither clear the screen nor forge a line of the report.

#include <QString>

namespace check {

QString visible(const QString& text);

// Colours for the preview, or nothing when the output is not a terminal.
struct Colours {
    const char* right = "";
    const char* problem = "";
    const char* dim = "";
    const char* bold = "";
    const char* reset = "";
};
Colours coloursFor(bool terminal);

} // namespace check
