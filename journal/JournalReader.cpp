#include "journal/JournalReader.h"

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

namespace journal {
namespace {

class StoreSink : public LineSink {
public:
    StoreSink(JournalStore& store, int threads, std::vector<std::uint32_t>* touched)
        : m_store(store)
        , m_threads(threads)
        , m_touched(touched) {}
    ~StoreSink() override { finish(); }

    void lines(LineChunk&& chunk) override {
        if (m_threads <= 1) {
            m_store.add(parseChunk(chunk.origin, chunk.firstLine, chunk.text(), chunk.capacity),
                        m_touched);
            return;
        }
        // The chunk moves into the task, which frees its bytes as soon as they are parsed.
        m_pending.push_back(std::async(std::launch::async, [c = std::move(chunk)]() mutable {
            LineChunk own = std::move(c);
            return parseChunk(own.origin, own.firstLine, own.text(), own.capacity);
        }));
        // Bounded: the bytes in flight stay a few chunks per thread.
        while (m_pending.size() > size_t(m_threads))
            takeOldest();
    }
    void skipped(const QString& origin, std::int64_t line, const QString& why) override {
        // Kept in reading order with the lines before it.
        finish();
        m_store.noteSkipped(origin, line, why);
    }
    void otherFile(const QString& name) override { m_store.noteOtherFile(name); }

    void finish() {
        while (!m_pending.empty())
            takeOldest();
    }

private:
    void takeOldest() {
        m_store.add(m_pending.front().get(), m_touched);
        m_pending.pop_front();
    }

    JournalStore& m_store;
    int m_threads;
    std::vector<std::uint32_t>* m_touched;
    std::deque<std::future<ParsedBatch>> m_pending;
};

} // namespace

bool readJournal(LineSource& source, JournalStore& store, const ReadOptions& options,
                 QString& error, std::vector<std::uint32_t>* touched) {
    int threads = options.threads;
    if (threads <= 0)
        threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    StoreSink sink(store, threads, touched);
    const bool ok = source.readNew(sink, options.unfinished, error);
    sink.finish();
    if (touched) {
        std::sort(touched->begin(), touched->end());
        touched->erase(std::unique(touched->begin(), touched->end()), touched->end());
    }
    return ok;
}

} // namespace journal
