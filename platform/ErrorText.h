#pragma once

#include <QString>

namespace platform {

// The text of the error box: a full stop is appended when the message's last character has a
// code above that of the full stop, so "...bounds (3)" stays as it is and "File access denied"
// gets one.
QString withFullStop(const QString& message);

// The line that the error box adds for the learner below a message: what it means for them, in
// Russian (the messages themselves stay as they are, some in English), and «Сообщите учителю.».
QString learnerLine(const QString& message);

} // namespace platform
