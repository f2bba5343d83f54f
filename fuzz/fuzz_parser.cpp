// Load-and-start on arbitrary bytes: the split into lines, the parse into the store and the
// values of a test start. Every failure must be one of the program's own errors, and a test
// that starts must yield the order and key that the windows rely on.

#include "platform/Errors.h"
#include "platform/StringList.h"
#include "quiz/Parser.h"
#include "quiz/StartTest.h"
#include "quiz/TestState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// The line rules byte by byte, the slow and obvious way, to hold the fast split against.
std::vector<std::string> referenceLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

// The values of a start: Order a permutation of 1..count, each key with its question, the places
// after count as they were.
void checkStart(int count, const std::string& keyLine) {
    using namespace quiz;
    require(count >= 1 && count <= kMaxQuestions);
    const PositionArray key = keyByPosition(keyLine, count);
    PositionArray order{};
    for (int p = 1; p <= count; ++p)
        order[size_t(p)] = p;
    const Shuffle shuffled = shuffle(order, key, count, 0);
    std::array<bool, kMaxQuestions + 1> seen{};
    for (int p = 1; p <= count; ++p) {
        const int q = shuffled.order[size_t(p)];
        require(q >= 1 && q <= count && !seen[size_t(q)]);
        seen[size_t(q)] = true;
        require(shuffled.key[size_t(p)] == key[size_t(q)]);
        require(shuffled.key[size_t(p)] >= 0 && shuffled.key[size_t(p)] <= 9);
    }
    for (size_t p = size_t(count) + 1; p <= size_t(kMaxQuestions); ++p)
        require(shuffled.order[p] == 0 && shuffled.key[p] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quiz::resetTestState();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quiz::TestLines.loadFromBytes(bytes);
    const std::vector<std::string> reference = referenceLines(bytes);
    const std::vector<std::string_view> split = quiz::TestLines.lines();
    require(std::equal(split.begin(), split.end(), reference.begin(), reference.end()));
    int titles = 0;
    try {
        const quiz::ParsedTest parsed =
            quiz::parseTest(quiz::TestLines, quiz::Questions, [&](std::string_view) { ++titles; });
        require(titles == 1);
        checkStart(parsed.count, parsed.keyLine);
    } catch (const platform::Exception&) {
        // The program reports these in its error box; the menu stays up.
    }
    return 0;
}
