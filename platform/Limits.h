#pragma once
// The bounds on what the program takes from outside, in one place: files past them are refused
// before they are read or decoded.

#include <QtGlobal>

#include <cstddef>

namespace platform {

// The largest test file that is loaded; a larger one is refused before it is read.
inline constexpr std::size_t kMaxTestFileBytes = std::size_t(256) << 20;
// The most of a first line that is read as a title; the rest of the line is not read.
inline constexpr std::size_t kMaxTitleBytes = 4096;
// The largest picture file, and the largest bitmap inside a metafile: no picture of a question
// needs this much.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t(64) << 20;
// The largest picture, in pixels, that the program decodes.
inline constexpr qint64 kMaxPicturePixels = 25'000'000;

} // namespace platform
