#pragma once
// What the program and kelto-metafile say to each other. The helper may be started before the
// picture is known (it makes its fonts ready meanwhile), so the request comes on its standard
// input: one header line, then the metafile's bytes.
//
//     KMF1 <wmf|emf> <width> <height> <byte count>\n<bytes>
//
// The answer, on standard output, is a PNG of exactly width x height; exit code 0 means it is
// whole, anything else that the metafile cannot be drawn.

#include <cstddef>
#include <cstdint>

namespace platform::metafile_protocol {

inline constexpr char kMagic[] = "KMF1";
// The header line, its end included, is never longer.
inline constexpr std::size_t kMaxHeaderBytes = 64;
inline constexpr int kMaxSide = 4096;
inline constexpr std::size_t kMaxInputBytes = std::size_t(64) << 20;
// Started ahead of need: the helper makes its fonts ready before it reads the request.
inline constexpr char kAheadArgument[] = "--ahead";

// The largest PNG of width x height that the helper can write: 16-bit RGBA rows stored without
// compression, in the smallest chunks a writer uses, with room for the small chunks around them.
// The program reads no more than this from the helper.
constexpr std::uint64_t maxPngBytes(int width, int height) {
    const std::uint64_t raw = std::uint64_t(height) * (1 + 8 * std::uint64_t(width));
    const std::uint64_t zlib = raw + 5 * (raw / 16383 + 1) + 6; // stored blocks, zlib frame
    const std::uint64_t chunks = zlib + 12 * (zlib / 4096 + 1); // IDAT of 4 KiB or more
    return chunks + 64 * 1024;                                  // signature, IHDR, text, IEND
}

} // namespace platform::metafile_protocol
