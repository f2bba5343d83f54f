// The helper's WMF decoder, run in-process: libwmf's player driving our QPainter back end.

#include "metafile/MetafileRender.h"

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
    const QImage image = metafile::renderWmf(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), QSize(64, 64));
    if (!image.isNull() && image.size() != QSize(64, 64))
        __builtin_trap();
    return 0;
}
