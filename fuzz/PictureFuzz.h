#pragma once
// What the picture fuzz targets share: a GUI application for the decoders' fonts, and the one
// promise every decoder makes, that a picture it accepts has exactly the size asked for.

#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>

// The helper decodes under a 1 GiB address-space limit, where a larger allocation fails and the
// picture is refused. Under the address sanitizer the decoders get the same bound, so that such
// an allocation returns null as it would there, instead of ending the run as out of memory.
// (scripts/fuzz.sh gives the same options; these apply to every other run of a target.)
extern "C" __attribute__((weak)) const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace fuzz {

// Each input is drawn at a small size and at the program's own, the question's 200 x 200: a
// stretch that stays inside its pixels at one size can reach past them at the other.
inline constexpr QSize kSizes[] = {{64, 64}, {200, 200}};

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

inline void requireWanted(const QImage& image, Refusal refusal, QSize size) {
    if (refusal == Refusal::NullImage && image.isNull())
        return;
    if (image.size() != size)
        __builtin_trap();
}

} // namespace fuzz
