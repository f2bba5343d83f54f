// The helper's EMF decoder, run in-process: the record check, libemf2svg and Qt SVG.

#include "fuzz/PictureFuzz.h"
#include "metafile/MetafileRender.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startApplication();
    fuzz::requireWanted(metafile::renderEmf(fuzz::bytesOf(data, size), fuzz::kSize),
                        fuzz::Refusal::NullImage);
    return 0;
}
