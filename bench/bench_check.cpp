// The baseline for kelto-check over a folder: a loop that reads every test file of the folder
// whole, splits it into lines and writes them out, the least that any check of every line must
// do. bench/bench_check.sh runs kelto-check and this loop, each in fresh processes, and prints
// the ratio. kelto-check reads the files on every core at once; the same loop on as many threads
// is the floor for that, so that the ratio against it says what the checking itself costs.
//
//   bench_check --plain DIR [THREADS]   the loop over DIR's *.klt files, lines to standard
//                                       output in the folder's order; THREADS reading at once
//                                       (default 1: one file after another, no thread started)
//   bench_check --peak COMMAND...       runs COMMAND with its output to /dev/null and prints
//                                       its peak memory (resident KiB, as the kernel counts it)

#include "platform/DirectorySearch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The folder's test files, in the order the system lists them (the menu's order).
bool listFolder(const char* dir, std::vector<std::string>& paths) {
    DIR* handle = ::opendir(dir);
    if (!handle)
        return false;
    while (const dirent* entry = ::readdir(handle))
        if (platform::matchesPattern(entry->d_name, "*.klt"))
            paths.push_back(std::string(dir) + "/" + entry->d_name);
    ::closedir(handle);
    return true;
}

// What plainLoop does with one file, its lines appended to out instead of written: the file read
// whole into bytes (reusing its room), lines ended by LF, a CR before an LF cut off.
void readAndSplit(const std::string& path, std::string& bytes, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.resize(size_t(info.st_size));
        size_t used = 0;
        ssize_t n;
        while (used < bytes.size() &&
               (n = ::read(fd, bytes.data() + used, bytes.size() - used)) > 0)
            used += size_t(n);
        bytes.resize(used);
        size_t pos = 0;
        while (pos < bytes.size()) {
            const void* hit = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
            const size_t end =
                hit ? size_t(static_cast<const char*>(hit) - bytes.data()) : bytes.size();
            size_t length = end - pos;
            if (length > 0 && bytes[pos + length - 1] == '\r')
                --length;
            out.append(bytes.data() + pos, length);
            out.push_back('\n');
            pos = end + 1;
        }
    }
    ::close(fd);
}

void writeOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// One file after another, each line written as soon as it is found.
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

// The same on threads threads: runs of consecutive files handed out one by one, each run's
// lines kept until the runs before it are written (all of them, at most: a floor keeps no
// bound of its own).
int plainLoopOnThreads(const char* dir, unsigned threads) {
    std::vector<std::string> paths;
    if (!listFolder(dir, paths))
        return 1;
    constexpr size_t kRun = 16;
    const size_t runs = (paths.size() + kRun - 1) / kRun;
    std::vector<std::string> lines(runs);
    std::vector<std::atomic<bool>> done(runs);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::string bytes;
        for (size_t run; (run = next.fetch_add(1)) < runs;) {
            for (size_t i = run * kRun; i < std::min(paths.size(), (run + 1) * kRun); ++i)
                readAndSplit(paths[i], bytes, lines[run]);
            done[run].store(true, std::memory_order_release);
            done[run].notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back(work);
    for (size_t run = 0; run < runs; ++run) {
        done[run].wait(false, std::memory_order_acquire);
        writeOut(lines[run]);
        std::string().swap(lines[run]);
    }
    for (std::thread& worker : workers)
        worker.join();
    std::fflush(stdout);
    return 0;
}

} // namespace

// The peak resident memory of a command, from the kernel's own count of the child.
int peakMemory(char** command) {
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
            ::_exit(127);
        ::execvp(command[0], command);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 127)
        return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--peak") == 0)
        return peakMemory(argv + 2);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--plain") == 0) {
        const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
        if (threads >= 1)
            return threads == 1 ? plainLoop(argv[2])
                                : plainLoopOnThreads(argv[2], unsigned(threads));
    }
    std::fputs("usage: bench_check --plain DIR [THREADS] | --peak COMMAND...\n", stderr);
    return 2;
}
