#include "journal/JournalReaderBuffers.h"

#include "journal/FolderSource.h"
#include "journal/RecordLine.h"

#include <mutex>
#include <vector>

namespace journal {
namespace {

// Enough for the chunks that a reading's threads have in flight.
constexpr size_t kKeptBuffers = 24;

struct Kept {
    std::mutex lock;
    std::vector<std::unique_ptr<char[]>> buffers;
};

Kept& kept() {
    static Kept instance;
    return instance;
}

} // namespace

size_t reusableBufferBytes() {
    // A chunk, the start of a line carried over from the chunk before, and the padding.
    return FolderSource::kChunkBytes + kMaxRecordLine + parserPadding();
}

std::unique_ptr<char[]> takeLineBuffer(size_t& capacity) {
    if (capacity <= reusableBufferBytes()) {
        capacity = reusableBufferBytes();
        Kept& k = kept();
        std::lock_guard guard(k.lock);
        if (!k.buffers.empty()) {
            std::unique_ptr<char[]> buffer = std::move(k.buffers.back());
            k.buffers.pop_back();
            return buffer;
        }
    }
    return std::unique_ptr<char[]>(new char[capacity]);
}

void giveBackLineBuffer(std::unique_ptr<char[]> buffer, size_t capacity) {
    if (!buffer || capacity != reusableBufferBytes())
        return;
    Kept& k = kept();
    std::lock_guard guard(k.lock);
    if (k.buffers.size() < kKeptBuffers)
        k.buffers.push_back(std::move(buffer));
}

void releaseLineBuffers() {
    std::vector<std::unique_ptr<char[]>> buffers;
    Kept& k = kept();
    std::lock_guard guard(k.lock);
    buffers.swap(k.buffers);
}

} // namespace journal
