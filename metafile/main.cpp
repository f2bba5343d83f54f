// kelto-metafile [--ahead]: reads one request (graphics/MetafileProtocol.h: a header line with
// the format, "wmf" or "emf", the size and the byte count, then the metafile) on its standard
// input, and writes the metafile's pixels at that size on its standard output. Exits with 1,
// writing nothing, when the metafile cannot be drawn. With --ahead it makes its fonts ready before
// it reads, so that the program can start it before the picture is known. One picture per process;
// the program kills it after its time.
//
// Once it has its input and fonts it enters a system-call filter (metafile/Sandbox.h): the
// decoders run with no way to open a file, a socket or a process.

#include "graphics/MetafileProtocol.h"
#include "metafile/MetafileRender.h"
#include "metafile/Preload.h"
#include "metafile/Sandbox.h"
#include "metafile/WarmUpPicture.h"

#include <QGuiApplication>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KELTO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELTO_ASAN 1
#endif
#endif

#ifdef KELTO_METAFILE_PROBE
#include "metafile/SandboxProbe.h"
#endif

namespace {

namespace protocol = platform::metafile_protocol;

// Set before anything is read: the decoders are not trusted with the machine.
void limitResources() {
    const auto limit = [](int resource, rlim_t value) {
        const rlimit r{value, value};
        setrlimit(resource, &r);
    };
#ifndef KELTO_ASAN
    // The address sanitizer reserves far more address space than this for its shadow memory.
    limit(RLIMIT_AS, rlim_t(1) << 30);
#endif
    // Room for the fonts first (their number is the machine's); the decoding gets its own
    // seconds once they are loaded (limitDecodingTime).
    limit(RLIMIT_CPU, 60);
    limit(RLIMIT_CORE, 0);
    // No files written, no processes or threads of its own, few descriptors: the fonts and
    // Qt's plugins are opened and closed one after another before the filter.
    limit(RLIMIT_FSIZE, 0);
    std::signal(SIGXFSZ, SIG_IGN); // a write to a file fails instead of ending the helper
    limit(RLIMIT_NPROC, 0);
    limit(RLIMIT_NOFILE, 64);
}

// The decoding may use this much processor time on top of what the start took.
void limitDecodingTime() {
    constexpr rlim_t kDecodingSeconds = 5;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const rlim_t used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;
    const rlimit r{used + kDecodingSeconds, used + kDecodingSeconds};
    setrlimit(RLIMIT_CPU, &r);
}

struct Request {
    std::string_view format;
    QSize size;
    QByteArray bytes;
};

bool parseNumber(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() &&
           text[0] != '+' && value <= max;
}

// Reads exactly size bytes of standard input, straight from the descriptor: the standard
// library would first look at what it is, a call that the filter does not allow.
bool readInput(char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(STDIN_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The header line, read byte by byte so that nothing of the metafile is taken with it.
bool readHeader(Request& request) {
    std::string line;
    for (char c;;) {
        if (!readInput(&c, 1))
            return false;
        if (c == '\n')
            break;
        if (line.size() + 1 >= protocol::kMaxHeaderBytes)
            return false;
        line += c;
    }
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        fields.push_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    std::uint64_t width = 0, height = 0, count = 0;
    if (fields.size() != 5 || fields[0] != protocol::kMagic ||
        (fields[1] != "wmf" && fields[1] != "emf") ||
        !parseNumber(fields[2], protocol::kMaxSide, width) ||
        !parseNumber(fields[3], protocol::kMaxSide, height) || width < 1 || height < 1 ||
        !parseNumber(fields[4], protocol::kMaxInputBytes, count))
        return false;
    request.format = fields[1] == "wmf" ? "wmf" : "emf";
    request.size = QSize(int(width), int(height));
    request.bytes.resize(qsizetype(count));
    return true;
}

bool readRequest(Request& request) {
    return readHeader(request) &&
           readInput(request.bytes.data(), std::size_t(request.bytes.size()));
}

// Fonts need a GUI application (no window is ever shown).
std::unique_ptr<QGuiApplication> startGui(int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Straight to the descriptor: the standard library would first look at what it is, a call that
// the filter does not allow.
bool writeAll(const char* data, std::size_t size) {
    for (std::size_t left = size; left > 0;) {
        const ssize_t n = write(STDOUT_FILENO, data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= std::size_t(n);
    }
    return true;
}

// The last steps before the filter, and the filter. From here on the helper only computes,
// reads its request, writes its answer and ends.
bool enterSandbox(QSize answerSize, bool readsRequest) {
    // The whole answer fits in the pipe: written at once, without waiting for the program.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ,
          int(protocol::answerBytes(answerSize.width(), answerSize.height())));
    limitDecodingTime();
    if (!metafile::enterSandbox(readsRequest))
        return false;
#ifdef KELTO_METAFILE_PROBE
    metafile::probeForbiddenCall();
#endif
    return true;
}

int run(int& argc, char** argv) {
    const bool ahead = argc == 2 && std::strcmp(argv[1], protocol::kAheadArgument) == 0;
    if (argc > 2 || (argc == 2 && !ahead))
        return 2;
    Request request;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<metafile::Preloaded> preloaded;
    if (ahead) {
        // Started ahead of need: the fonts and the filter come while the program waits for the
        // learner, and the request itself is read under the filter.
        app = startGui(argc, argv);
        preloaded = metafile::preloadForDecoders(true);
        // One drawing of a picture of our own through the player warms what a real picture
        // would meet first (the player, the fonts' matching, the glyph outlines).
        metafile::renderEmf(
            QByteArrayView(metafile::kWarmUpPicture, sizeof metafile::kWarmUpPicture),
            QSize(200, 200));
        // The pipe is made ready for a question's picture (200 x 200), before the size is known.
        if (!enterSandbox(QSize(256, 256), true) || !readRequest(request))
            return 1;
    } else {
        if (!readRequest(request))
            return 1;
        // Started for the picture, the helper skips the fonts for lines and fills: the font
        // database costs more than most drawings.
        const bool text = request.format == "wmf" ? metafile::wmfMayDrawText(request.bytes)
                                                  : metafile::emfMayDrawText(request.bytes);
        if (text)
            app = startGui(argc, argv);
        preloaded = metafile::preloadForDecoders(text);
        if (!enterSandbox(request.size, false))
            return 1;
    }
    const bool wmf = request.format == "wmf";
    QImage image = wmf ? metafile::renderWmf(request.bytes, request.size)
                       : metafile::renderEmf(request.bytes, request.size);
    if (image.isNull() || image.size() != request.size)
        return 1;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::size_t bytes = protocol::answerBytes(request.size.width(), request.size.height());
    // Rows of 32-bit pixels have no gaps between them.
    if (image.isNull() || std::size_t(image.sizeInBytes()) != bytes ||
        !writeAll(reinterpret_cast<const char*>(image.constBits()), bytes))
        return 1;
    // The program takes the end of the output for the end of the answer: it need not wait for
    // this process to be taken down.
    close(STDOUT_FILENO);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    limitResources();
    // Ends without the destructors of Qt: nothing is left to clean up, and under the filter
    // a destructor that closed a plugin or a connection could be killed for it.
    _exit(run(argc, argv));
}
