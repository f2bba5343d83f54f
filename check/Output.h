#pragma once
// The checker's output: each report is written whole with one system call sequence, never
// through a buffer that a failure could cut in the middle of a line.

#include <QByteArray>

#include <cstddef>

namespace check {

// Writes bytes to standard output in full (or as far as the output takes them).
void writeWhole(const QByteArray& bytes);
void writeWhole(const char* bytes, size_t size);

} // namespace check
