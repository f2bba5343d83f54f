// Icon decoding as the program does it: the directory check, then Qt's reader over every
// image of the icon, the largest stretched.

#include "platform/Errors.h"
#include "platform/Picture.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace {
void startApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    startApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QImage image = platform::decodePicture(bytes, QStringLiteral("ico"), QSize(64, 64));
        if (image.size() != QSize(64, 64))
            __builtin_trap();
    } catch (const platform::EInvalidGraphic&) {
    }
    return 0;
}
