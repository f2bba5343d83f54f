#pragma once
// What the picture fuzz targets share: a GUI application for the decoders' fonts, and the one
// promise every decoder makes, that a picture it accepts has exactly the size asked for.

#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline constexpr QSize kSize{64, 64};

inline void startApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

inline QByteArrayView bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The metafile decoders refuse with a null image; the program's loader throws instead.
enum class Refusal { NullImage, Exception };

inline void requireWanted(const QImage& image, Refusal refusal) {
    if (refusal == Refusal::NullImage && image.isNull())
        return;
    if (image.size() != kSize)
        __builtin_trap();
}

} // namespace fuzz
