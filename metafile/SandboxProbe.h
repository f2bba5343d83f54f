#pragma once
// Only in kelto-metafile-probe, the helper built for the tests of its filter: right after the
// filter is entered, the call named by KELTO_PROBE_CALL is tried ("open", "socket", "fork",
// "exec", "thread", "write"); the filter must kill the helper for every one but "write", which
// must go through and let the helper go on to draw its picture.

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace metafile {

inline void probeForbiddenCall() {
    const char* value = std::getenv("KELTO_PROBE_CALL");
    const std::string_view call = value ? value : "";
    int result = 0;
    if (call == "open") {
        result = open("/proc/self/exe", O_RDONLY);
    } else if (call == "socket") {
        result = socket(AF_INET, SOCK_STREAM, 0);
    } else if (call == "fork") {
        result = fork();
    } else if (call == "exec") {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        result = execv("/bin/true", argv);
    } else if (call == "thread") {
        pthread_t thread;
        result = pthread_create(
            &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    } else if (call == "write") {
        result = int(write(2, "probe\n", 6));
        return;
    }
    // Still alive after a forbidden call: say so, and end in a way the test cannot mistake.
    std::fprintf(stderr, "probe %s survived: %d\n", value ? value : "", result);
    std::fflush(stderr);
    _exit(99);
}

} // namespace metafile
