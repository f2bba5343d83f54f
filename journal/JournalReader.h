#pragma once
// Reads what is new in a source into a store: the chunks of lines are parsed on worker threads
// while the source reads on, and added to the store in the order they were read, so that the
// store is the same whatever the number of threads.

#include "journal/JournalStore.h"
#include "journal/LineSource.h"

#include <cstdint>
#include <vector>

namespace journal {

struct ReadOptions {
    UnfinishedLines unfinished = UnfinishedLines::Wait;
    // 0: as many as the machine has, at most eight (more would wait on the memory rather than
    // parse); 1: all on the calling thread.
    int threads = 0;
};

// false, with error, when the source cannot be read at all. touched gets the attempts that
// changed, for a live view.
bool readJournal(LineSource& source, JournalStore& store, const ReadOptions& options,
                 QString& error, std::vector<std::uint32_t>* touched = nullptr);

} // namespace journal
