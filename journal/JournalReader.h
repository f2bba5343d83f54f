#pragma once
// Reads what is new in a source into a store. A folder's files are read in pieces, each read
// and parsed by one of the worker threads (a server's chunks are parsed there too), and added
// to the store in the order of the source, so that the store is the same whatever the number
// of threads.

#include "journal/JournalStore.h"
#include "journal/LineSource.h"

#include <cstdint>
#include <vector>

namespace journal {

struct ReadOptions {
    UnfinishedLines unfinished = UnfinishedLines::Wait;
    // 0: one for each of the machine's processors but one, which fills the store meanwhile (at
    // most sixteen); 1: all on the calling thread.
    int threads = 0;
};

// false, with error, when the source cannot be read at all. touched gets the attempts that
// changed, for a live view.
bool readJournal(LineSource& source, JournalStore& store, const ReadOptions& options,
                 QString& error, std::vector<std::uint32_t>* touched = nullptr);

} // namespace journal
