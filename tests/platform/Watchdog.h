#pragma once
// A watchdog for tests that wait on other processes.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Ends the test program when a case takes longer than it may: a hang fails it instead of the
// suite. A wait inside the client cannot be cut by a timer of the event loop, hence a thread.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; })) {
                std::fprintf(stderr, "watchdog: the case hung for %d s\n", seconds);
                std::fflush(stderr);
                std::_Exit(3);
            }
        }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};
