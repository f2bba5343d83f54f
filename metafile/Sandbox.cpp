#include "metafile/Sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>

#include <cerrno>
#include <memory>

namespace metafile {

bool enterSandbox() {
    const std::unique_ptr<void, void (*)(scmp_filter_ctx)> filter(
        seccomp_init(SCMP_ACT_KILL_PROCESS), seccomp_release);
    if (!filter)
        return false;
    // Calls made through another architecture's entry (int 0x80 on x86-64) die too.
    if (seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
        return false;

    bool ok = true;
    const auto allow = [&](int call, auto... conditions) {
        ok = ok && seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call,
                                    unsigned(sizeof...(conditions)), conditions...) == 0;
    };
    // Output: the answer on standard output, a warning of Qt on standard error.
    for (const scmp_datum_t fd : {1u, 2u}) {
        allow(SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, fd));
        allow(SCMP_SYS(writev), SCMP_A0(SCMP_CMP_EQ, fd));
    }
    // Memory, never executable: the decoders need no code of their own making.
    allow(SCMP_SYS(brk));
    allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    allow(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    allow(SCMP_SYS(munmap));
    allow(SCMP_SYS(mremap));
    allow(SCMP_SYS(madvise));
    // Locks, the clock, randomness for hash seeds, and the ends of the process.
    allow(SCMP_SYS(futex));
    allow(SCMP_SYS(clock_gettime));
    allow(SCMP_SYS(gettimeofday));
    allow(SCMP_SYS(getrandom));
    // Qt asks how many processors it may use when it makes a thread pool (it starts no thread
    // for pictures of a question's size; a thread it tried to start would end the helper).
    allow(SCMP_SYS(sched_getaffinity));
    allow(SCMP_SYS(rt_sigreturn));
    allow(SCMP_SYS(rt_sigprocmask));
    allow(SCMP_SYS(close));
    allow(SCMP_SYS(exit));
    allow(SCMP_SYS(exit_group));
    return ok && seccomp_load(filter.get()) == 0;
}

} // namespace metafile
