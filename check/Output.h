#pragma once
// The checker's output: each report is written whole with one system call sequence, never
// through a buffer that a failure could cut in the middle of a line.

#include <QByteArray>

namespace check {

// Writes bytes to standard output in full (or as far as the output takes them).
void writeWhole(const QByteArray& bytes);

} // namespace check
