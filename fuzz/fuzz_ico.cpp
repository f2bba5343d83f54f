// Icon decoding as the program does it: the directory check, then Qt's reader over every
// image of the icon, the largest stretched.

#include "fuzz/PictureFuzz.h"
#include "graphics/Picture.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startApplication();
    for (const QSize wanted : fuzz::kSizes) {
        try {
            fuzz::requireWanted(platform::decodePicture(fuzz::bytesOf(data, size).toByteArray(),
                                                        QStringLiteral("ico"), wanted),
                                fuzz::Refusal::Exception, wanted);
        } catch (const platform::EInvalidGraphic&) {
        }
    }
    return 0;
}
