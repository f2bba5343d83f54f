#pragma once
// The main of a benchmark program whose first argument is the path it works on (a file or a
// folder made with its --make mode): the path is taken out, the rest goes to Google Benchmark.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

inline int runPathBenchmarks(int argc, char** argv, std::string& path, const char* usage) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    path = argv[1];
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
