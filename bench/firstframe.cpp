// firstframe: starts a program on the X display and measures, from outside, the time to the
// first pixels of its first window, and its peak memory up to then. It watches the root window
// for new top-level windows, asks the server (XDamage) to report the first drawing into each,
// and takes the first report for the first window that the program maps. Then it kills the
// program. Prints "<milliseconds> <peak KiB>" on standard output.
//
// Usage: firstframe PROGRAM [ARGUMENTS...]   (runs in the current folder)
// Exit status 0 on a measurement; 1 when the program ended or took longer than the watchdog
// (20 s) before its first frame; 2 for a display without the damage extension.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unordered_set>

extern char** environ;

namespace {

constexpr double kWatchdogMs = 20000;

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Ends the program and collects its peak resident size (KiB) from the kernel.
long killAndReap(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: firstframe PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "firstframe: cannot open the display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "firstframe: the display has no damage extension\n");
        return 2;
    }
    // The server speaks damage only to a client that has told it the version it knows.
    Reply<xcb_damage_query_version_reply_t>(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so that the selection holds before the program can create a window.
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const double start = nowMs();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror("firstframe: cannot start the program");
        return 1;
    }

    // Every top-level window created from now on is watched from its creation, so that no
    // drawing can slip in between its map and the damage request. The first one mapped is the
    // program's first window.
    std::unordered_set<xcb_window_t> watched;
    xcb_window_t first = XCB_NONE;
    const int fd = xcb_get_file_descriptor(connection);
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(raw);
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(raw);
                if (created->parent != root)
                    continue;
                xcb_damage_create(connection, xcb_generate_id(connection), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                watched.insert(created->window);
                xcb_flush(connection);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(raw);
                if (first == XCB_NONE && watched.count(mapped->window))
                    first = mapped->window;
            } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* drawn = reinterpret_cast<xcb_damage_notify_event_t*>(raw);
                if (first != XCB_NONE && drawn->drawable == first) {
                    const double elapsed = nowMs() - start;
                    const long peakKb = killAndReap(child);
                    std::printf("%.3f %ld\n", elapsed, peakKb);
                    xcb_disconnect(connection);
                    return 0;
                }
            }
        }
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "firstframe: the display connection broke\n");
            killAndReap(child);
            return 1;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "firstframe: %s ended before its first frame\n", argv[1]);
            return 1;
        }
        if (nowMs() - start > kWatchdogMs) {
            std::fprintf(stderr, "firstframe: no frame from %s within the watchdog\n", argv[1]);
            killAndReap(child);
            return 1;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 50);
    }
}
