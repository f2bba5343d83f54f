// The helper's EMF decoder, run in-process: the record frame check and our player over QPainter.

#include "fuzz/PictureFuzz.h"
#include "metafile/MetafileRender.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startApplication();
    for (const QSize wanted : fuzz::kSizes)
        fuzz::requireWanted(metafile::renderEmf(fuzz::bytesOf(data, size), wanted),
                            fuzz::Refusal::NullImage, wanted);
    return 0;
}
