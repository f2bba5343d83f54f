#include "check/WorkerCount.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace check {

namespace {

// More threads than this only wait on one another for the disk and the output.
constexpr unsigned kMostWorkers = 256;

// The address space that a worker takes beyond the first: the allocator's own heap for the
// thread (64 MiB reserved, twice that while it is placed), the thread's stack, and its files.
constexpr unsigned long long kBytesPerWorker = 256ull << 20;

// How many workers fit in the address space and data that this process may still take (ulimit
// -v, -d): under a tight limit the files are checked one after another, as in a process that
// starts no thread, rather than running out of memory in the middle of a file.
unsigned workersWithinLimits() {
    unsigned long long limit = ~0ull;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit bound {};
        if (::getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY)
            limit = std::min<unsigned long long>(limit, bound.rlim_cur);
    }
    if (limit == ~0ull)
        return kMostWorkers;
    // The size of the address space taken now (the first field of /proc/self/statm, in pages).
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const unsigned long long used = pages * (unsigned long long)::sysconf(_SC_PAGESIZE);
    const unsigned long long left = limit > used ? limit - used : 0;
    return unsigned(std::clamp<unsigned long long>(left / kBytesPerWorker, 1, kMostWorkers));
}

unsigned cores() {
    // The cores this process may use (taskset, a container's share), not all the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 1)
        return unsigned(CPU_COUNT(&set));
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

} // namespace

unsigned workerCount() {
    if (const char* asked = std::getenv("KELTO_CHECK_WORKERS"); asked && *asked) {
        unsigned n = 0;
        const char* end = asked + std::strlen(asked);
        const auto [stop, error] = std::from_chars(asked, end, n);
        if (error == std::errc() && stop == end && n >= 1)
            return std::min(n, kMostWorkers);
    }
    return std::min({cores(), workersWithinLimits(), kMostWorkers});
}

} // namespace check
