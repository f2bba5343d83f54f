// A file system whose disk fails part-way through a file, as a disk with a bad place or a
// network folder whose server stumbles while a file is read: one journal file whose bytes read
// back but for a stretch that gives an input/output error.
//
//   badreadfs MOUNTPOINT SIZE FAILAT
//
// The file, pc01-ivanov.jsonl, is SIZE bytes of blank lines of a hundred bytes (99 spaces and a
// line end), which a reader counts and passes over; a read of any of the 4 KiB from byte FAILAT
// fails, and the bytes after them read again. It prints "mounted" once the mount is up and
// serves until killed.

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>

#include "FuseServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr fuse_ino_t kFile = 2;
constexpr off_t kBadBytes = 4096; // a bad place on the disk: the bytes after it read again
const char* const kName = "pc01-ivanov.jsonl";
off_t g_size = 0, g_failAt = 0;

struct stat attributes(fuse_ino_t inode) {
    struct stat info {};
    info.st_ino = inode;
    if (inode == FUSE_ROOT_ID) {
        info.st_mode = S_IFDIR | 0755;
        info.st_nlink = 2;
    } else {
        info.st_mode = S_IFREG | 0444;
        info.st_nlink = 1;
        info.st_size = g_size;
    }
    return info;
}

void getAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    if (inode != FUSE_ROOT_ID && inode != kFile) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    const struct stat info = attributes(inode);
    fuse_reply_attr(request, &info, 0);
}

void lookUp(fuse_req_t request, fuse_ino_t parent, const char* name) {
    if (parent != FUSE_ROOT_ID || std::strcmp(name, kName) != 0) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = kFile;
    entry.attr = attributes(kFile);
    fuse_reply_entry(request, &entry);
}

void readFolder(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
    if (inode != FUSE_ROOT_ID) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    std::vector<char> listing;
    auto add = [&](const char* name, fuse_ino_t entryInode) {
        const struct stat info = attributes(entryInode);
        const size_t at = listing.size();
        listing.resize(at + fuse_add_direntry(request, nullptr, 0, name, nullptr, 0));
        fuse_add_direntry(request, listing.data() + at, listing.size() - at, name, &info,
                          off_t(listing.size()));
    };
    add(".", FUSE_ROOT_ID);
    add("..", FUSE_ROOT_ID);
    add(kName, kFile);
    if (size_t(offset) >= listing.size()) {
        fuse_reply_buf(request, nullptr, 0);
        return;
    }
    fuse_reply_buf(request, listing.data() + offset,
                   std::min(size, listing.size() - size_t(offset)));
}

void openFile(fuse_req_t request, fuse_ino_t inode, fuse_file_info* file) {
    if (inode != kFile) {
        fuse_reply_err(request, EISDIR);
        return;
    }
    // Every read comes here, none from the kernel's cache, so that each one can fail.
    file->direct_io = 1;
    fuse_reply_open(request, file);
}

void readFile(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info*) {
    if (offset >= g_size) {
        fuse_reply_buf(request, nullptr, 0);
        return;
    }
    const size_t length = std::min(size, size_t(g_size - offset));
    if (offset < g_failAt + kBadBytes && offset + off_t(length) > g_failAt) {
        fuse_reply_err(request, EIO);
        return;
    }
    std::string bytes(length, ' ');
    for (size_t i = 0; i < length; ++i) {
        const off_t at = offset + off_t(i);
        bytes[i] = at % 100 == 99 ? '\n' : ' ';
    }
    fuse_reply_buf(request, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    g_size = std::strtoll(argv[2], nullptr, 10);
    g_failAt = std::strtoll(argv[3], nullptr, 10);
    fuse_lowlevel_ops operations{};
    operations.getattr = getAttributes;
    operations.lookup = lookUp;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.read = readFile;
    return serveFuse(argv[1], operations);
}
