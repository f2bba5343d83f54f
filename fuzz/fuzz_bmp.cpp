// Bitmap decoding as the program does it: the layout check, then Qt's reader into a zero-filled
// image, then the stretch.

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
        const QImage image = platform::decodePicture(bytes, QStringLiteral("bmp"), QSize(64, 64));
        if (image.size() != QSize(64, 64))
            __builtin_trap();
    } catch (const platform::EInvalidGraphic&) {
    }
    return 0;
}
