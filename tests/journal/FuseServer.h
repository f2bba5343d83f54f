#pragma once
// The running of a test file system: mounted on a folder, "mounted" printed once the mount is up
// (Processes.h waits for it), then its requests served on one thread until it is killed.

#include <fuse_lowlevel.h>

#include <cstdio>

inline int serveFuse(const char* mountPoint, const fuse_lowlevel_ops& operations) {
    char program[] = "kelto-test-fs";
    char* fuseArgv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, fuseArgv);
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
    if (!session || fuse_session_mount(session, mountPoint) != 0)
        return 1;
    std::puts("mounted");
    std::fflush(stdout);
    fuse_session_loop(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    return 0;
}
