#pragma once
// Work on many items spread over several threads, its results taken in the items' own order: a
// folder's files are checked at once on every core, and their reports still come out in the
// menu's order. Only a bounded window of results is ever waiting, so memory follows the number
// of workers, not the number of items.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace check {

// The items go to the workers in runs of consecutive ones: one hand-over per run, not per item.
// A run is short enough that the last ones leave no worker idle for long.
inline constexpr std::size_t kMostItemsPerRun = 16;
inline constexpr std::size_t kRunsPerWorker = 8;
// How many runs may be made ahead of the one taken next, per worker: on a busy machine a worker
// is often kept waiting for its core while it makes the run due next, for as long as the
// scheduler gives another task that core (some milliseconds), and the others go on meanwhile
// rather than wait for it with the window full.
inline constexpr std::size_t kRunsAheadPerWorker = 24;
// Results waiting to be taken may hold this many bytes before the workers wait (but for the run
// taken next, which is always made).
inline constexpr std::size_t kMostWaitingBytes = std::size_t(32) << 20;

// How many items of count go in one run for this many workers.
inline std::size_t itemsPerRun(std::size_t count, unsigned workers) {
    return std::clamp<std::size_t>(count / (std::size_t(workers) * kRunsPerWorker), 1,
                                   kMostItemsPerRun);
}

// Calls make(first, end) for consecutive runs of items that cover 0..count-1, on up to workers
// threads (the calling one among them), and take(result) for the runs in order, one at a time:
// the worker that finishes the run due next takes it and every run ready after it, so that no
// thread has to be woken for the taking. weigh(result) says how many bytes a result holds. make
// must touch nothing that take touches. With one worker, or when no thread can be started,
// everything runs on the calling thread, run after run. An exception from make or take stops
// the work and is thrown again here once every thread has ended.
template <class Result, class Make, class Take, class Weigh>
void inOrder(std::size_t count, unsigned workers, Make&& make, Take&& take, Weigh&& weigh) {
    if (workers == 0)
        workers = 1;
    const std::size_t perRun = itemsPerRun(count, workers);
    const std::size_t runs = (count + perRun - 1) / perRun;
    const auto itemsOf = [&](std::size_t run) {
        return std::pair(run * perRun, std::min(count, (run + 1) * perRun));
    };
    if (workers > runs)
        workers = unsigned(runs);
    if (workers <= 1) {
        for (std::size_t run = 0; run < runs; ++run) {
            const auto [first, end] = itemsOf(run);
            take(make(first, end));
        }
        return;
    }

    const std::size_t window = std::size_t(workers) * kRunsAheadPerWorker;
    std::vector<std::optional<Result>> ready(window); // run r waits in ready[r % window]
    std::mutex lock;
    std::condition_variable roomAhead; // the window moved on, or the work ended
    std::size_t nextToMake = 0;
    std::size_t nextToTake = 0;
    std::size_t waitingBytes = 0;
    bool taking = false; // a worker is taking runs
    bool stopping = false;
    std::exception_ptr failure;

    const auto work = [&] {
        std::unique_lock<std::mutex> hold(lock);
        try {
            for (;;) {
                roomAhead.wait(hold, [&] {
                    return stopping || nextToMake >= runs ||
                           (nextToMake < nextToTake + window &&
                            (waitingBytes < kMostWaitingBytes || nextToMake == nextToTake));
                });
                if (stopping || nextToMake >= runs)
                    return;
                const std::size_t run = nextToMake++;
                hold.unlock();
                const auto [first, end] = itemsOf(run);
                std::optional<Result> result(make(first, end));
                const std::size_t bytes = weigh(*result);
                hold.lock();
                ready[run % window] = std::move(result);
                waitingBytes += bytes;
                if (taking || run != nextToTake)
                    continue;
                // This run is due: take it, and those ready after it.
                taking = true;
                while (!stopping && nextToTake < runs && ready[nextToTake % window]) {
                    std::optional<Result> due = std::move(ready[nextToTake % window]);
                    ready[nextToTake % window].reset();
                    ++nextToTake;
                    waitingBytes -= weigh(*due);
                    roomAhead.notify_all();
                    hold.unlock();
                    take(std::move(*due));
                    due.reset();
                    hold.lock();
                }
                taking = false;
            }
        } catch (...) {
            if (!hold.owns_lock())
                hold.lock();
            if (!failure)
                failure = std::current_exception();
            stopping = true;
            roomAhead.notify_all();
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    try {
        for (unsigned w = 1; w < workers; ++w)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had (a limit on processes or memory): those started do the work.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace check
