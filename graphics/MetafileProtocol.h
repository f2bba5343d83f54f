#pragma once
// What the program and kelto-metafile say to each other. The helper may be started before the
// picture is known (it makes its fonts ready meanwhile), so the request comes on its standard
// input: one header line, then the metafile's bytes.
//
//     KMF1 <wmf|emf> <width> <height> <byte count>\n<bytes>
//
// The answer, on standard output, is the picture's pixels: width x height 32-bit words, row by
// row without gaps, premultiplied ARGB in the machine's byte order (QImage's
// Format_ARGB32_Premultiplied), exactly answerBytes() of them; then the helper closes its output.
// A metafile that cannot be drawn gets no answer at all. Plain pixels, not a PNG: encoding and
// decoding one cost more than the whole drawing, and the answer only crosses a pipe.

#include "platform/Limits.h"

#include <cstddef>
#include <cstdint>

namespace platform::metafile_protocol {

inline constexpr char kMagic[] = "KMF1";
// The header line, its end included, is never longer.
inline constexpr std::size_t kMaxHeaderBytes = 64;
inline constexpr int kMaxSide = 4096;
inline constexpr std::size_t kMaxInputBytes = kMaxPictureFileBytes;
// Started ahead of need: the helper makes its fonts ready before it reads the request.
inline constexpr char kAheadArgument[] = "--ahead";

// The answer's exact length. The program reads no more than this from the helper.
constexpr std::uint64_t answerBytes(int width, int height) {
    return std::uint64_t(width) * std::uint64_t(height) * 4;
}

} // namespace platform::metafile_protocol
