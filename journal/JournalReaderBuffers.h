#pragma once
// The buffers that chunks of lines are read into, used again and again while a journal is read:
// a fresh buffer of a few megabytes costs the system a page fault for every 4 KiB that is first
// written, on the thread that reads, which would then spend more time on faults than on reading.
// A source takes a buffer here and the reader gives it back once the chunk is parsed; a buffer
// that is not of the usual size is simply freed.

#include <cstddef>
#include <memory>

namespace journal {

// The capacity of the buffers kept for use again.
size_t reusableBufferBytes();
// A buffer of at least capacity bytes; capacity is set to what it really holds.
std::unique_ptr<char[]> takeLineBuffer(size_t& capacity);
// Keeps the buffer for the next takeLineBuffer(), or frees it.
void giveBackLineBuffer(std::unique_ptr<char[]> buffer, size_t capacity);
// Frees every buffer kept: what a reading does when it is over.
void releaseLineBuffers();

} // namespace journal
