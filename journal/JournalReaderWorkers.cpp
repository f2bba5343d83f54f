/*
 * A fixed set of threads shares one queue under one lock: run() and runLater() add at the back,
 * work() takes from the front, and the destructor returns only once the queue is drained and the
 * threads joined.
 */
#include "journal/JournalReaderWorkers.h"

namespace journal {

JournalReaderWorkers::JournalReaderWorkers(int threads) {
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

JournalReaderWorkers::~JournalReaderWorkers() {
    {
        // Without the lock, a thread between its check and its sleep could miss the wake-up, and
        // join() would hang.
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void JournalReaderWorkers::run(std::function<void()> job) {
    {
        std::lock_guard guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void JournalReaderWorkers::runLater(std::function<void()> job) {
    std::lock_guard guard(m_lock);
    m_jobs.push_back(std::move(job));
}

void JournalReaderWorkers::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
            // Jobs still queued are done before the threads stop: a future waits on each.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run with the lock released, so that jobs overlap and may queue others.
        job();
    }
}

} // namespace journal
