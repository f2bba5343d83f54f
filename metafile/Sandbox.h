#pragma once
// The system-call filter of kelto-metafile. Entered once the helper has its input and its fonts:
// from then on it may only compute, read its request from standard input (when it enters the
// filter before reading it), write its answer to standard output (or a note to standard error)
// and exit. Any other call (opening a file, a socket, a new process or thread, executable
// memory) kills the process at once.

namespace metafile {

// False when the filter could not be set up; the helper then refuses to decode.
bool enterSandbox(bool readsRequest);

} // namespace metafile
