#pragma once
// How many files the checker reads at once.

namespace check {

// One worker per core that this process may run on, fewer when a limit on its memory (ulimit -v,
// -d) leaves no room for them; KELTO_CHECK_WORKERS=N in the environment asks for N instead (1:
// one file after another, on the main thread).
unsigned workerCount();

} // namespace check
