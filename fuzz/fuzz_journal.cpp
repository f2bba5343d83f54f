// Journal lines on arbitrary bytes: a chunk read the way a reading thread reads it (its lines,
// then nothing but the parser's padding) judges each line as the line read on its own does;
// a line whose keys and texts are taken as they stand reads the same when an escape elsewhere
// in it makes every one go through the unescaping; and the store takes whatever the chunk gave.

#include "journal/JournalStore.h"
#include "journal/Record.h"
#include "journal/RecordLine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The line with a field of an escaped letter added before its closing brace, when it ends in
// one after a field of its own.
bool withAnEscape(std::string_view line, std::string& out) {
    const size_t brace = line.find_last_not_of(" \t\r");
    if (brace == std::string_view::npos || line[brace] != '}')
        return false;
    const size_t before = line.find_last_not_of(" \t\r\n", brace - 1);
    if (before == std::string_view::npos || line[before] == '{')
        return false;
    out.assign(line.substr(0, brace));
    out += ",\"zz\":\"\\u0041\"";
    out += line.substr(brace);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const size_t padding = journal::parserPadding();
    std::unique_ptr<char[]> buffer(new char[size + padding]);
    std::memcpy(buffer.get(), data, size);
    std::memset(buffer.get() + size, 'x', padding);
    const std::string_view text(buffer.get(), size);
    journal::ParsedBatch batch =
        journal::parseChunk(QStringLiteral("pc01-fuzz.jsonl"), 1, text, size + padding);

    std::uint64_t lines = 0, torn = 0, newer = 0, invalid = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lines;
        if (blank(line))
            continue;
        journal::Record record;
        const journal::LineVerdict verdict = journal::parseRecordLine(line, record);
        torn += verdict == journal::LineVerdict::Torn;
        newer += verdict == journal::LineVerdict::Newer;
        invalid += verdict == journal::LineVerdict::Invalid;
        std::string escaped;
        if (line.size() + 64 < journal::kMaxRecordLine &&
            line.find('\\') == std::string_view::npos && withAnEscape(line, escaped)) {
            journal::Record again;
            require(journal::parseRecordLine(escaped, again) == verdict);
            if (verdict == journal::LineVerdict::Accepted)
                require(journal::toJsonLine(again) == journal::toJsonLine(record));
        }
    }
    require(batch.lines == lines);
    require(batch.torn == torn && batch.newer == newer && batch.invalid == invalid);

    journal::JournalStore store;
    store.add(std::move(batch));
    require(store.counts().lines == lines);
    return 0;
}
