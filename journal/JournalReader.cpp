#include "journal/JournalReader.h"

#include "journal/JournalReaderWorkers.h"
#include "journal/LinePieces.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace journal {
namespace {

// The parsing threads make the attempts' answers as they go, each from a heap of its own, which
// the C library grows page by page as it fills: a year's journal made well over a thousand such
// growths, and each one stops the page faults of every other thread while it changes the
// program's memory map. Grown by a few megabytes at a time, a heap grows a few times in a
// reading; what it has not touched costs no memory.
void growHeapsInSteps() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_TOP_PAD, 4 << 20); });
#endif
}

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
    void pieces(LinePieces& pieces) override;

    void finish() {
        while (!m_steps.empty())
            takeOldest();
    }

private:
    static ParsedBatch parse(LineChunk&& chunk) {
        LineChunk own = std::move(chunk);
        return parseChunk(own.origin, own.firstLine, own.text(), own.capacity);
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

void StoreSink::pieces(LinePieces& pieces) {
    const size_t count = pieces.count();
    if (m_threads <= 1 || count <= 1) {
        LineSink::pieces(pieces);
        return;
    }
    // The pieces are read and parsed by the parsing threads, each taking the next one there is,
    // and added to the store here, in their order: no thread waits for another's bytes, and no
    // parsing thread is woken for each piece.
    finish(); // what came before them is in the store first
    struct Slot {
        std::atomic<int> ready{0};
        PieceRead read; // its lines are gone with the reading thread's next piece
        ParsedBatch batch;
    };
    std::vector<Slot> pieceSlots(count);
    std::atomic<size_t> next{0}, added{0};
    // Pieces read ahead of the store: enough that a slow one holds up no thread, few enough
    // that their batches stay a small part of the journal's size.
    const size_t ahead = 4 * size_t(m_threads);
    // What is left of the added batches is freed by the parsing threads, not this one.
    std::mutex leftLock;
    std::vector<ParsedBatch> left;
    std::latch done(m_threads);
    auto work = [&] {
        PieceBuffer buffer;
        for (;;) {
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                break;
            for (size_t a = added.load(std::memory_order_acquire); i >= a + ahead;
                 a = added.load(std::memory_order_acquire))
                added.wait(a, std::memory_order_acquire);
            {
                ParsedBatch freed;
                std::lock_guard guard(leftLock);
                if (!left.empty()) {
                    freed = std::move(left.back());
                    left.pop_back();
                }
            }
            Slot& slot = pieceSlots[i];
            slot.read = pieces.read(i, buffer);
            if (!slot.read.lines.empty())
                slot.batch = parseChunk(slot.read.origin, slot.read.firstLine, slot.read.lines,
                                        slot.read.room);
            slot.ready.store(1, std::memory_order_release);
            slot.ready.notify_one();
        }
        done.count_down();
    };
    JournalReaderWorkers& workers = parsers();
    for (int t = 0; t < m_threads; ++t)
        workers.run(work);
    bool stopped = false;
    size_t stoppedGroup = 0;
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = pieceSlots[i];
        while (slot.ready.load(std::memory_order_acquire) == 0)
            slot.ready.wait(0, std::memory_order_acquire);
        const PieceRead& read = slot.read;
        if (!(stopped && read.group == stoppedGroup)) {
            if (!read.lines.empty())
                m_store.add(std::move(slot.batch), m_touched);
            if (read.otherFile)
                m_store.noteOtherFile(read.origin);
            else if (!read.skipped.isEmpty())
                m_store.noteSkipped(read.origin, read.skippedLine, read.skipped);
            if (read.stopsGroup) {
                stopped = true;
                stoppedGroup = read.group;
            }
        }
        {
            std::lock_guard guard(leftLock);
            left.push_back(std::move(slot.batch));
        }
        slot.read = {};
        added.store(i + 1, std::memory_order_release);
        added.notify_all();
    }
    done.wait();
    workers.runLater([freed = std::move(left)] {});
}

} // namespace

bool readJournal(LineSource& source, JournalStore& store, const ReadOptions& options,
                 QString& error, std::vector<std::uint32_t>* touched) {
    int threads = options.threads;
    if (threads <= 0)
        // The calling thread fills the store meanwhile.
        threads = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 16);
    if (threads > 1)
        growHeapsInSteps();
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
