#pragma once
// The threads that parse a reading's chunks: started once for the reading and given one chunk
// after another, since starting a thread for each chunk would cost the reading thread, which
// also reads the files and fills the store, more than its share of the work.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace journal {

class JournalReaderWorkers {
public:
    explicit JournalReaderWorkers(int threads);
    ~JournalReaderWorkers();
    JournalReaderWorkers(const JournalReaderWorkers&) = delete;
    JournalReaderWorkers& operator=(const JournalReaderWorkers&) = delete;

    // Runs job on one of the threads, in the order given.
    void run(std::function<void()> job);
    // The same, but no thread is woken for it: it is done by the next thread that takes a job,
    // at the latest when the threads stop. For work that may wait, such as freeing memory.
    void runLater(std::function<void()> job);

private:
    void work();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace journal
