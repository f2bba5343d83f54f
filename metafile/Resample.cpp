/*
 * Resizes an image in two passes, one per axis. tapsFor works out for each result pixel which
 * source pixels it takes and with what weights; it is called once for the width and once for the
 * height. The first pass applies the horizontal weights and stores float channels, and the second
 * combines those rows vertically and rounds to bytes. Rounding waits until the end, so the first
 * pass adds no 8-bit rounding error.
 */
#include "metafile/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace metafile {
namespace {

// One pixel of the result on one axis: the source pixels it takes and their weights.
struct Tap {
    // weights[k] belongs to source pixel first + k.
    int first = 0;
    std::vector<float> weights;
};

// Both lengths must be at least 1, which resampled checks beforehand.
std::vector<Tap> tapsFor(int from, int to) {
    std::vector<Tap> taps(static_cast<size_t>(to));
    const double scale = double(from) / to;
    for (int i = 0; i < to; ++i) {
        Tap& tap = taps[size_t(i)];
        if (scale >= 1) {
            // Shrinking: the mean of the source span that this pixel covers.
            const double begin = i * scale, end = (i + 1) * scale;
            tap.first = int(std::floor(begin));
            // The minimum keeps a span whose end rounds slightly past the source inside it. From 5
            // pixels to 2, the first result pixel covers 0 to 2.5 and weighs pixels 0, 1 and 2 by
            // 1, 1 and 0.5, which normalise to 0.4, 0.4 and 0.2.
            const int last = std::min(from - 1, int(std::ceil(end)) - 1);
            for (int s = tap.first; s <= last; ++s)
                tap.weights.push_back(float(std::min(end, s + 1.0) - std::max(begin, double(s))));
        } else {
            // Growing: between the two nearest source pixels.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
            // Stopping at from - 2 keeps the second neighbour inside the source. From 2 pixels to
            // 4, the centres are 0, 0.25, 0.75 and 1, and the last takes weights 0 and 1 from
            // first = 0.
            tap.first = std::min(int(centre), std::max(0, from - 2));
            const float t = float(centre - tap.first);
            tap.weights = from > 1 ? std::vector<float>{1 - t, t} : std::vector<float>{1};
        }
        float total = 0;
        for (float w : tap.weights)
            total += w;
        for (float& w : tap.weights)
            w /= total;
    }
    return taps;
}

} // namespace

QImage resampled(const QImage& image, QSize size) {
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
    if (image.isNull() || size.isEmpty())
        return {};
    QImage out(size, kFormat);
    if (out.isNull())
        return {};
    const int sw = image.width(), sh = image.height();
    const std::vector<Tap> across = tapsFor(sw, size.width());
    const std::vector<Tap> down = tapsFor(sh, size.height());

    // First across each source row (converted one at a time: a whole large image would be
    // converted on threads), then down the columns of those rows.
    std::vector<float> rows;
    try {
        // The buffer holds source height by target width, four floats a pixel. The size_t casts
        // keep the product from overflowing int.
        rows.resize(size_t(sh) * size_t(size.width()) * 4);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int y = 0; y < sh; ++y) {
        const QImage row = image.format() == kFormat
                               ? image.copy(0, y, sw, 1)
                               : image.copy(0, y, sw, 1).convertToFormat(kFormat);
        if (row.isNull())
            return {};
        const auto* pixels = reinterpret_cast<const QRgb*>(row.constScanLine(0));
        float* target = &rows[size_t(y) * size_t(size.width()) * 4];
        for (int x = 0; x < size.width(); ++x) {
            const Tap& tap = across[size_t(x)];
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                const QRgb p = pixels[tap.first + int(k)];
                const float w = tap.weights[k];
                a += w * float(qAlpha(p));
                r += w * float(qRed(p));
                g += w * float(qGreen(p));
                b += w * float(qBlue(p));
            }
            float* t = target + size_t(x) * 4;
            // Alpha comes first, and the second pass relies on this order when it reads sum[0] as
            // alpha.
            t[0] = a, t[1] = r, t[2] = g, t[3] = b;
        }
    }
    // Adding a half before the cut to int rounds to nearest, and the clamp absorbs float error at
    // the ends of the range.
    const auto channel = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };
    for (int y = 0; y < size.height(); ++y) {
        const Tap& tap = down[size_t(y)];
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                const float* s =
                    &rows[(size_t(tap.first) + k) * size_t(size.width()) * 4 + size_t(x) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += tap.weights[k] * s[c];
            }
            const int alpha = channel(sum[0]);
            // Premultiplied: no colour above its alpha.
            line[x] = qRgba(std::min(channel(sum[1]), alpha), std::min(channel(sum[2]), alpha),
                            std::min(channel(sum[3]), alpha), alpha);
        }
    }
    return out;
}

} // namespace metafile
