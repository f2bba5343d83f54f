#include "metafile/Sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>

#include <cerrno>
#include <initializer_list>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define KELTO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KELTO_SANITIZED 1
#endif
#endif

namespace metafile {

bool enterSandbox(bool readsRequest) {
    const std::unique_ptr<void, void (*)(scmp_filter_ctx)> filter(
        seccomp_init(SCMP_ACT_KILL_PROCESS), seccomp_release);
    if (!filter)
        return false;
    // Calls made through another architecture's entry (int 0x80 on x86-64) die too.
    if (seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
        return false;

    bool ok = true;
    const auto allow = [&](int call) {
        ok = ok && seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0) == 0;
    };
    // Allowed when the argument, masked, equals the value.
    const auto allowIf = [&](int call, unsigned argument, scmp_datum_t mask, scmp_datum_t value) {
        const scmp_arg_cmp condition{argument, SCMP_CMP_MASKED_EQ, mask, value};
        ok = ok && seccomp_rule_add_array(filter.get(), SCMP_ACT_ALLOW, call, 1, &condition) == 0;
    };
    // Output: the answer on standard output, a warning of Qt on standard error.
    for (const scmp_datum_t fd : {1u, 2u}) {
        allowIf(SCMP_SYS(write), 0, ~scmp_datum_t(0), fd);
        allowIf(SCMP_SYS(writev), 0, ~scmp_datum_t(0), fd);
    }
    if (readsRequest)
        allowIf(SCMP_SYS(read), 0, ~scmp_datum_t(0), 0);
    // Memory, never executable: the decoders need no code of their own making.
    allow(SCMP_SYS(brk));
    allowIf(SCMP_SYS(mmap), 2, PROT_EXEC, 0);
    allowIf(SCMP_SYS(mprotect), 2, PROT_EXEC, 0);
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
#ifdef KELTO_SANITIZED
    // Only in the sanitizer build: the undefined-behaviour checks test whether memory is
    // readable by writing it into a pipe of their own, and look at the signal stack.
    allow(SCMP_SYS(pipe));
    allow(SCMP_SYS(pipe2));
    allow(SCMP_SYS(sigaltstack));
    allow(SCMP_SYS(write));
#endif
    return ok && seccomp_load(filter.get()) == 0;
}

} // namespace metafile
