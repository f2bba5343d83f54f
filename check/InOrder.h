#pragma once
// Work on many items spread over several threads, its results taken in the items' own order: a
// folder's files are checked at once on every core, and their reports still come out in the
// menu's order. Only a bounded window of results is ever waiting, so memory follows the number
// of workers, not the number of items.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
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
// How many runs may be made ahead of the one taken next, per worker.
inline constexpr std::size_t kRunsAheadPerWorker = 3;
// Results waiting to be taken may hold this many bytes before the workers wait (but for the run
// taken next, which is always made).
inline constexpr std::size_t kMostWaitingBytes = std::size_t(64) << 20;

// How many items of count go in one run for this many workers.
inline std::size_t itemsPerRun(std::size_t count, unsigned workers) {
    return std::clamp<std::size_t>(count / (std::size_t(workers) * kRunsPerWorker), 1,
                                   kMostItemsPerRun);
}

// Calls make(first, end) for consecutive runs of items that cover 0..count-1, on up to workers
// threads, and take(result) on the calling thread for the runs in order; weigh(result) says
// how many bytes a result holds. make must not throw and must touch nothing that take touches;
// take may. With one worker, or when no thread can be started, everything runs on the calling
// thread, run after run.
template <class Result, class Make, class Take, class Weigh>
void inOrder(std::size_t count, unsigned workers, Make&& make, Take&& take, Weigh&& weigh) {
    if (workers == 0)
        workers = 1;
    const std::size_t perRun = itemsPerRun(count, workers);
    const std::size_t runs = (count + perRun - 1) / perRun;
    const auto itemsOf = [&](std::size_t run) {
        return std::pair(run * perRun, std::min(count, (run + 1) * perRun));
    };
    const auto alone = [&] {
        for (std::size_t run = 0; run < runs; ++run) {
            const auto [first, end] = itemsOf(run);
            take(make(first, end));
        }
    };
    if (workers > runs)
        workers = unsigned(runs);
    if (workers <= 1) {
        alone();
        return;
    }

    const std::size_t window = std::size_t(workers) * kRunsAheadPerWorker;
    std::vector<std::optional<Result>> ready(window); // run r waits in ready[r % window]
    std::mutex lock;
    std::condition_variable madeNext;  // the run to take next is ready
    std::condition_variable roomAhead; // a run was taken: the window moved on
    std::size_t nextToMake = 0;
    std::size_t nextToTake = 0;
    std::size_t waitingBytes = 0;
    bool stopping = false;

    const auto work = [&] {
        std::unique_lock<std::mutex> hold(lock);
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
            Result result = make(first, end);
            const std::size_t bytes = weigh(result);
            hold.lock();
            ready[run % window].emplace(std::move(result));
            waitingBytes += bytes;
            if (run == nextToTake)
                madeNext.notify_one();
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(workers);
    try {
        for (unsigned w = 0; w < workers; ++w)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had (a limit on processes or memory): those started do the work.
    }
    if (threads.empty()) {
        alone();
        return;
    }
    // The workers are stopped and joined however the taking ends.
    struct Joined {
        std::vector<std::thread>& threads;
        std::mutex& lock;
        std::condition_variable& roomAhead;
        bool& stopping;
        ~Joined() {
            {
                const std::lock_guard<std::mutex> hold(lock);
                stopping = true;
            }
            roomAhead.notify_all();
            for (std::thread& thread : threads)
                thread.join();
        }
    } joined{threads, lock, roomAhead, stopping};

    std::unique_lock<std::mutex> hold(lock);
    while (nextToTake < runs) {
        madeNext.wait(hold, [&] { return ready[nextToTake % window].has_value(); });
        std::optional<Result>& slot = ready[nextToTake % window];
        Result result = std::move(*slot);
        slot.reset();
        ++nextToTake;
        waitingBytes -= weigh(result);
        roomAhead.notify_all();
        hold.unlock();
        take(std::move(result));
        hold.lock();
    }
}

} // namespace check
