// Loading and parsing a big test file against the least any reader must do: map the file and
// split it into lines with memchr.
//
//   bench_parse --make FILE MEGABYTES   writes a test file: a long preamble, ten questions
//   bench_parse --once load FILE        one load and parse in this process; prints its time and
//   bench_parse --once split FILE       memory (one line: seconds rss_before_kb peak_rss_kb)
//   bench_parse FILE [benchmark flags]  both, repeated in one process (Google Benchmark)
// bench/bench_parse.sh runs the fresh-process measurements and prints the ratios.

#include "platform/StringList.h"
#include "quiz/Parser.h"
#include "quiz/TestState.h"

#include "PathBenchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One preamble line: Windows-1251 Cyrillic text, about 70 bytes.
const char kPreambleLine[] = "\xD0\xE0\xE7\xE4\xE5\xEB \xEF\xEE\xE4\xE3\xEE\xF2\xEE\xE2\xEB\xE5"
                             "\xED \xE4\xEB\xFF \xF3\xF7\xE5\xED\xE8\xEA\xEE\xE2 "
                             "\xF1\xF0\xE5\xE4\xED\xE5\xE9 \xF8\xEA\xEE\xEB\xFB, "
                             "\xE2\xE5\xF0\xF1\xE8\xFF ";

bool makeFile(const char* path, long megabytes) {
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    const long size = megabytes << 20;
    std::fputs("Big test\r\n", out);
    std::string line;
    for (long written = 0, n = 0; written < size - 4096; ++n) {
        line = kPreambleLine + std::to_string(n) + "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
        written += long(line.size());
    }
    for (int q = 1; q <= 10; ++q)
        std::fprintf(out, "\\\xE2\\\r\nQuestion %d\r\n\\\xEE\\\r\none\r\ntwo\r\nthree\r\nfour\r\n",
                     q);
    std::fputs("\\\xEA\\\r\n1234123412\r\n", out);
    return std::fclose(out) == 0;
}

size_t loadAndParse(const char* path) {
    quiz::TestLines.loadFromFile(QString::fromLocal8Bit(path));
    const quiz::ParsedTest parsed = quiz::parseTest(quiz::TestLines, quiz::Questions);
    return size_t(parsed.count) + size_t(quiz::TestLines.count());
}

// The baseline: a read-only mapping split at LF with memchr into views of the lines.
size_t mapAndSplit(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    struct stat info {};
    ::fstat(fd, &info);
    const size_t size = size_t(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    const char* data = static_cast<const char*>(map);
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos < size;) {
        const void* hit = std::memchr(data + pos, '\n', size - pos);
        const size_t end = hit ? size_t(static_cast<const char*>(hit) - data) : size;
        lines.emplace_back(data + pos, end - pos);
        pos = end + 1;
    }
    const size_t count = lines.size();
    ::munmap(map, size);
    ::close(fd);
    return count;
}

long currentRssKb() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int once(const char* mode, const char* path) {
    const long before = currentRssKb();
    const auto start = std::chrono::steady_clock::now();
    const size_t result = std::strcmp(mode, "load") == 0 ? loadAndParse(path) : mapAndSplit(path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %ld %ld %zu\n", seconds, before, long(usage.ru_maxrss), result);
    return 0;
}

std::string gFile;

void BM_LoadAndParse(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(loadAndParse(gFile.c_str()));
}
BENCHMARK(BM_LoadAndParse)->Unit(benchmark::kMillisecond);

void BM_MapAndSplit(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(mapAndSplit(gFile.c_str()));
}
BENCHMARK(BM_MapAndSplit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return makeFile(argv[2], std::atol(argv[3])) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0)
        return once(argv[2], argv[3]);
    return runPathBenchmarks(argc, argv, gFile,
                             "usage: bench_parse FILE [benchmark flags] | --make FILE MB | "
                             "--once load|split FILE\n");
}
