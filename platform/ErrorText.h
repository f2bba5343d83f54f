#pragma once

#include <QString>

namespace platform {

// The text of the error box: a full stop is appended when the message's last character has a
// code above that of the full stop, so "...bounds (3)" stays as it is and "File access denied"
// gets one.
QString withFullStop(const QString& message);

} // namespace platform
