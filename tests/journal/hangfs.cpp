// A file system that never answers, as a network folder whose server has gone: its root can be
// looked at, and every other request (a lookup, a make, an open, a write) waits for ever.
//
//   hangfs MOUNTPOINT
//
// It prints "mounted" once the mount is up and serves until killed; killing it ends every
// waiting request with an error.

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>

#include "FuseServer.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void rootAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    if (inode != FUSE_ROOT_ID) {
        return; // never answered
    }
    struct stat info {};
    info.st_ino = FUSE_ROOT_ID;
    info.st_mode = S_IFDIR | 0777;
    info.st_nlink = 2;
    fuse_reply_attr(request, &info, 0);
}

// Every other request is taken and never answered.
void never(fuse_req_t, fuse_ino_t, const char*) {}
void neverMake(fuse_req_t, fuse_ino_t, const char*, mode_t) {}
void neverCreate(fuse_req_t, fuse_ino_t, const char*, mode_t, fuse_file_info*) {}
void neverOpen(fuse_req_t, fuse_ino_t, fuse_file_info*) {}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    fuse_lowlevel_ops operations{};
    operations.getattr = rootAttributes;
    operations.lookup = never;
    operations.mkdir = neverMake;
    operations.create = neverCreate;
    operations.open = neverOpen;
    operations.opendir = neverOpen;
    // One thread: a request taken and never answered holds up nothing but its caller.
    return serveFuse(argv[1], operations);
}
