// kelto-metafile FORMAT WIDTH HEIGHT: reads a metafile ("wmf" or "emf") on its standard input
// and writes it as a PNG of WIDTH x HEIGHT on its standard output. Exits with 1 when the
// metafile cannot be drawn. It runs one picture and ends; the program kills it after its time.

#include "metafile/MetafileRender.h"

#include <QBuffer>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define KELTO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELTO_ASAN 1
#endif
#endif

namespace {

constexpr std::size_t kMaxInputBytes = 64u << 20;

// Set before anything is decoded: the decoders are not trusted with the machine.
void limitResources() {
    const auto limit = [](int resource, rlim_t value) {
        const rlimit r{value, value};
        setrlimit(resource, &r);
    };
#ifndef KELTO_ASAN
    // The address sanitizer reserves far more address space than this for its shadow memory.
    limit(RLIMIT_AS, rlim_t(1) << 30);
#endif
    limit(RLIMIT_CPU, 5);
    limit(RLIMIT_CORE, 0);
}

bool readAll(std::FILE* in, QByteArray& out) {
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        if (std::size_t(out.size()) + n > kMaxInputBytes)
            return false;
        out.append(chunk, qsizetype(n));
    }
    return !std::ferror(in);
}

bool writeAll(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) ==
               std::size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char** argv) {
    limitResources();
    if (argc != 4)
        return 2;
    const std::string_view format = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if ((format != "wmf" && format != "emf") || width < 1 || height < 1 || width > 4096 ||
        height > 4096)
        return 2;

    QByteArray input;
    if (!readAll(stdin, input))
        return 1;

    // Fonts need a GUI application (no window is ever shown); lines and fills do not, and
    // starting one costs more than most drawings.
    std::unique_ptr<QGuiApplication> app;
    if (format == "wmf" ? metafile::wmfMayDrawText(input) : metafile::emfMayDrawText(input)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    const QSize size(width, height);
    const QImage image =
        format == "wmf" ? metafile::renderWmf(input, size) : metafile::renderEmf(input, size);
    if (image.isNull())
        return 1;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Uncompressed: the answer only crosses a pipe, and compressing it costs more than sending it.
    if (!image.save(&buffer, "PNG", 100))
        return 1;
    return writeAll(png) ? 0 : 1;
}
