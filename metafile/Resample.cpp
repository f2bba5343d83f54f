#include "metafile/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace metafile {
namespace {

// One pixel of the result on one axis: the source pixels it takes and their weights.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Tap> tapsFor(int from, int to) {
    std::vector<Tap> taps(static_cast<size_t>(to));
    const double scale = double(from) / to;
    for (int i = 0; i < to; ++i) {
        Tap& tap = taps[size_t(i)];
        if (scale >= 1) {
            // Shrinking: the mean of the source span that this pixel covers.
            const double begin = i * scale, end = (i + 1) * scale;
            tap.first = int(std::floor(begin));
            const int last = std::min(from - 1, int(std::ceil(end)) - 1);
            for (int s = tap.first; s <= last; ++s)
                tap.weights.push_back(float(std::min(end, s + 1.0) - std::max(begin, double(s))));
        } else {
            // Growing: between the two nearest source pixels.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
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

    // A source row converted where it is needed (a whole large image would be converted on
    // threads); consecutive rows of the result mostly take the same ones.
    QImage converted;
    int convertedRow = -1;
    const auto sourceRow = [&](int y) -> const QRgb* {
        if (image.format() == kFormat)
            return reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (y != convertedRow) {
            converted = image.copy(0, y, sw, 1).convertToFormat(kFormat);
            convertedRow = converted.isNull() ? -1 : y;
        }
        return converted.isNull() ? nullptr
                                  : reinterpret_cast<const QRgb*>(converted.constScanLine(0));
    };

    // Each row of the result: first down the columns of the source rows it takes, then across.
    std::vector<float> column(size_t(sw) * 4);
    const auto channel = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };
    for (int y = 0; y < size.height(); ++y) {
        const Tap& vertical = down[size_t(y)];
        std::fill(column.begin(), column.end(), 0.0f);
        for (size_t k = 0; k < vertical.weights.size(); ++k) {
            const QRgb* pixels = sourceRow(vertical.first + int(k));
            if (!pixels)
                return {};
            const float w = vertical.weights[k];
            for (int x = 0; x < sw; ++x) {
                float* c = &column[size_t(x) * 4];
                c[0] += w * float(qAlpha(pixels[x]));
                c[1] += w * float(qRed(pixels[x]));
                c[2] += w * float(qGreen(pixels[x]));
                c[3] += w * float(qBlue(pixels[x]));
            }
        }
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const Tap& horizontal = across[size_t(x)];
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < horizontal.weights.size(); ++k) {
                const float* c = &column[(size_t(horizontal.first) + k) * 4];
                for (int i = 0; i < 4; ++i)
                    sum[i] += horizontal.weights[k] * c[i];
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
