#include "check/WorkerCount.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <thread>

namespace check {

namespace {

// More threads than this only wait on one another for the disk and the output.
constexpr unsigned kMostWorkers = 256;

} // namespace

unsigned workerCount() {
    if (const char* asked = std::getenv("KELTO_CHECK_WORKERS"); asked && *asked) {
        unsigned n = 0;
        const char* end = asked + std::strlen(asked);
        const auto [stop, error] = std::from_chars(asked, end, n);
        if (error == std::errc() && stop == end && n >= 1)
            return n < kMostWorkers ? n : kMostWorkers;
    }
    // The cores this process may use (taskset, a container's share), not all the machine has.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        const int n = CPU_COUNT(&cores);
        if (n >= 1)
            return unsigned(n) < kMostWorkers ? unsigned(n) : kMostWorkers;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : (n < kMostWorkers ? n : kMostWorkers);
}

} // namespace check
