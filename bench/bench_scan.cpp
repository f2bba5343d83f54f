// The topic scan of a folder of many test files against the least any scan must do: a plain
// readdir + open + read + close loop over the same folder.
//
//   bench_scan --make DIR COUNT   fills DIR with COUNT small test files
//   bench_scan --once scan DIR    one topic scan in this process; prints its time in seconds
//   bench_scan --once plain DIR   one plain loop, likewise
//   bench_scan DIR [benchmark flags]  both, repeated in one process (Google Benchmark)
// bench/bench_scan.sh runs the fresh-process measurements and prints the ratio.

#include "quiz/TopicScan.h"

#include "PathBenchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

bool makeFolder(const std::string& dir, int count) {
    for (int n = 0; n < count; ++n) {
        const std::string path = dir + "/test" + std::to_string(n) + (n % 2 ? ".klt" : ".KLT");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return false;
        std::fprintf(out, "\xD2\xE5\xF1\xF2 \xED\xEE\xEC\xE5\xF0 %d\r\n", n);
        for (int q = 1; q <= 10; ++q)
            std::fprintf(out, "\\\xE2\\\r\nQuestion %d\r\n\\\xEE\\\r\n1\r\n2\r\n3\r\n4\r\n", q);
        std::fputs("\\\xEA\\\r\n1234123412\r\n", out);
        if (std::fclose(out) != 0)
            return false;
    }
    return true;
}

size_t topicScan(const char* dir) {
    size_t bytes = 0;
    for (const quiz::Topic& topic : quiz::scanTopics(QString::fromLocal8Bit(dir), {}))
        bytes += topic.title.size();
    return bytes;
}

// The baseline: every entry opened and its first block read, nothing else.
size_t plainLoop(const char* dir) {
    size_t bytes = 0;
    DIR* handle = ::opendir(dir);
    if (!handle)
        return 0;
    std::string path;
    char buffer[4096];
    while (const dirent* entry = ::readdir(handle)) {
        if (entry->d_name[0] == '.')
            continue;
        path.assign(dir).append("/").append(entry->d_name);
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes += size_t(n);
        ::close(fd);
    }
    ::closedir(handle);
    return bytes;
}

int once(const char* mode, const char* dir) {
    const auto start = std::chrono::steady_clock::now();
    const size_t result = std::strcmp(mode, "scan") == 0 ? topicScan(dir) : plainLoop(dir);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, result);
    return 0;
}

std::string gDir;

void BM_TopicScan(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(topicScan(gDir.c_str()));
}
BENCHMARK(BM_TopicScan)->Unit(benchmark::kMillisecond);

void BM_PlainLoop(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(plainLoop(gDir.c_str()));
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return makeFolder(argv[2], std::atoi(argv[3])) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0)
        return once(argv[2], argv[3]);
    return runPathBenchmarks(argc, argv, gDir,
                             "usage: bench_scan DIR [benchmark flags] | --make DIR COUNT | "
                             "--once scan|plain DIR\n");
}
