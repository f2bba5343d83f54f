// The baseline for kelto-check over a folder: a loop that reads every test file of the folder
// whole, splits it into lines and writes them out, the least that any check of every line must
// do. bench/bench_check.sh runs kelto-check and this loop, each in fresh processes, and prints
// the ratio.
//
//   bench_check --plain DIR   the loop over DIR's *.klt files, lines to standard output

#include "platform/DirectorySearch.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int plainLoop(const char* dir) {
    DIR* handle = ::opendir(dir);
    if (!handle)
        return 1;
    std::string path;
    std::string bytes;
    while (const dirent* entry = ::readdir(handle)) {
        if (!platform::matchesPattern(entry->d_name, "*.klt"))
            continue;
        path.assign(dir).append("/").append(entry->d_name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            bytes.resize(size_t(info.st_size));
            size_t used = 0;
            ssize_t n;
            while (used < bytes.size() &&
                   (n = ::read(fd, bytes.data() + used, bytes.size() - used)) > 0)
                used += size_t(n);
            bytes.resize(used);
            // Lines end at LF; a CR before it is cut off.
            size_t pos = 0;
            while (pos < bytes.size()) {
                const void* hit = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
                size_t end =
                    hit ? size_t(static_cast<const char*>(hit) - bytes.data()) : bytes.size();
                size_t length = end - pos;
                if (length > 0 && bytes[pos + length - 1] == '\r')
                    --length;
                std::fwrite(bytes.data() + pos, 1, length, stdout);
                std::fputc('\n', stdout);
                pos = end + 1;
            }
        }
        ::close(fd);
    }
    ::closedir(handle);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--plain") == 0)
        return plainLoop(argv[2]);
    std::fputs("usage: bench_check --plain DIR\n", stderr);
    return 2;
}
