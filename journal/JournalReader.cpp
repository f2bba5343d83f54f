#include "journal/JournalReader.h"

#include "journal/JournalReaderBuffers.h"
#include "journal/JournalReaderWorkers.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <memory>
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
            m_store.add(parse(std::move(chunk)), m_touched);
            return;
        }
        // The chunk moves into the job, which gives its bytes back as soon as they are parsed.
        auto job = std::make_shared<std::packaged_task<ParsedBatch()>>(
            [c = std::move(chunk)]() mutable { return parse(std::move(c)); });
        auto parsed = std::make_shared<std::future<ParsedBatch>>(job->get_future());
        JournalReaderWorkers& workers = parsers();
        workers.run([job] { (*job)(); });
        inOrder([this, parsed, &workers] {
            auto batch = std::make_shared<ParsedBatch>(parsed->get());
            m_store.add(std::move(*batch), m_touched);
            // What is left of the batch is freed by a parsing thread, not the store's.
            workers.runLater([freed = std::move(batch)] {});
        });
    }
    void skipped(const QString& origin, std::int64_t line, const QString& why) override {
        // Kept in reading order with the lines before it.
        inOrder([this, origin, line, why] { m_store.noteSkipped(origin, line, why); });
    }
    void expectBytes(std::uint64_t bytes) override {
        inOrder([this, bytes] { m_store.expectBytes(bytes); });
    }
    void otherFile(const QString& name) override {
        inOrder([this, name] { m_store.noteOtherFile(name); });
    }

    void finish() {
        while (!m_steps.empty())
            takeOldest();
    }

private:
    static ParsedBatch parse(LineChunk&& chunk) {
        LineChunk own = std::move(chunk);
        ParsedBatch batch = parseChunk(own.origin, own.firstLine, own.text(), own.capacity);
        giveBackLineBuffer(std::move(own.data), own.capacity);
        return batch;
    }
    JournalReaderWorkers& parsers() {
        if (!m_parsers)
            m_parsers = std::make_unique<JournalReaderWorkers>(m_threads);
        return *m_parsers;
    }
    // The store is filled on a thread of its own, one step after another in reading order, so
    // that the thread that reads the files does nothing else.
    void inOrder(std::function<void()> step) {
        if (m_threads <= 1) {
            step();
            return;
        }
        if (!m_filler)
            m_filler = std::make_unique<JournalReaderWorkers>(1);
        auto task = std::make_shared<std::packaged_task<void()>>(std::move(step));
        m_steps.push_back(task->get_future());
        m_filler->run([task] { (*task)(); });
        // Bounded: the bytes in flight stay a few chunks per thread; two each, so that a thread
        // whose chunk took long holds up none of the others.
        while (m_steps.size() > 2 * size_t(m_threads) + 2)
            takeOldest();
    }
    void takeOldest() {
        m_steps.front().get();
        m_steps.pop_front();
    }

    JournalStore& m_store;
    int m_threads;
    std::vector<std::uint32_t>* m_touched;
    std::deque<std::future<void>> m_steps;
    std::unique_ptr<JournalReaderWorkers> m_parsers;
    std::unique_ptr<JournalReaderWorkers> m_filler;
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
    releaseLineBuffers();
    if (touched) {
        std::sort(touched->begin(), touched->end());
        touched->erase(std::unique(touched->begin(), touched->end()), touched->end());
    }
    return ok;
}

} // namespace journal
