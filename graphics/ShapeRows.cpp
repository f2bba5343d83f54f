#include "graphics/ShapeRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

using i64 = std::int64_t;

i64 floorDiv(i64 a, i64 b) {
    i64 q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

i64 ceilDiv(i64 a, i64 b) {
    return -floorDiv(-a, b);
}

int clampToInt(i64 v) {
    return int(std::clamp<i64>(v, -(i64(1) << 30), i64(1) << 30));
}

// The columns x of [lo, hi) that satisfy a × vx <= b, where vx = 2x + 1 - sumX is the doubled
// distance of the pixel's centre from the box's centre. The boundary is estimated in floating
// point and settled with exact products, which is cheaper than dividing exactly on every row.
RowRuns columnsWhere(i64 a, i64 b, i64 sumX, int lo, int hi) {
    RowRuns runs;
    const auto holds = [&](i64 x) { return a * (2 * x + 1 - sumX) <= b; };
    const double estimate = (double(b) / double(a) - 1.0 + double(sumX)) / 2.0;
    if (a > 0) { // holds up to a last column
        i64 last = i64(std::clamp(std::floor(estimate), double(lo) - 1.0, double(hi)));
        while (last < hi && holds(last + 1))
            ++last;
        while (last >= lo && !holds(last))
            --last;
        runs.append(lo, int(last + 1));
    } else if (a < 0) { // holds from a first column on
        i64 first = i64(std::clamp(std::ceil(estimate), double(lo), double(hi) + 1.0));
        while (first > lo && holds(first - 1))
            --first;
        while (first < hi && !holds(first))
            ++first;
        runs.append(int(first), hi);
    } else if (b >= 0) {
        runs.append(lo, hi);
    }
    return runs;
}

} // namespace

void RowRuns::append(int from, int to) {
    if (to <= from)
        return;
    if (m_size > 0 && from <= m_runs[m_size - 1].to) {
        Run& last = m_runs[m_size - 1];
        last.to = std::max(last.to, to);
        return;
    }
    if (m_size == Capacity) { // never reached by these shapes; keep covering the columns
        m_runs[m_size - 1].to = to;
        return;
    }
    m_runs[m_size++] = {from, to};
}

RowRuns intersect(const RowRuns& a, const RowRuns& b) {
    RowRuns out;
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        out.append(std::max(a[i].from, b[j].from), std::min(a[i].to, b[j].to));
        if (a[i].to < b[j].to)
            ++i;
        else
            ++j;
    }
    return out;
}

RowRuns subtract(const RowRuns& a, const RowRuns& b) {
    RowRuns out;
    for (int i = 0; i < a.size(); ++i) {
        int from = a[i].from;
        for (int j = 0; j < b.size() && from < a[i].to; ++j) {
            if (b[j].to <= from || b[j].from >= a[i].to)
                continue;
            out.append(from, b[j].from);
            from = std::max(from, b[j].to);
        }
        out.append(from, a[i].to);
    }
    return out;
}

RowRuns unite(const RowRuns& a, const RowRuns& b) {
    RowRuns out;
    int i = 0;
    int j = 0;
    while (i < a.size() || j < b.size()) {
        const bool takeA = j >= b.size() || (i < a.size() && a[i].from <= b[j].from);
        const Run& run = takeA ? a[i++] : b[j++];
        out.append(run.from, run.to);
    }
    return out;
}

RowRuns shrinkSideways(const RowRuns& a) {
    RowRuns out;
    for (int i = 0; i < a.size(); ++i)
        out.append(a[i].from + 1, a[i].to - 1);
    return out;
}

ShapeRows pieRows(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool whole,
                  int penWidth) {
    const int w = x2 - x1;
    const int h = y2 - y1;
    ShapeRows rows;
    rows.top = y1;
    rows.inside.resize(std::size_t(h));

    // Coordinates doubled around the centre, so that pixel centres and the box's centre are whole
    // numbers; y grows upwards, so that counterclockwise on the screen is the positive turn.
    const i64 sumX = i64(x1) + x2;
    const i64 sumY = i64(y1) + y2;
    const i64 startX = 2 * i64(x3) - sumX;
    const i64 startY = sumY - 2 * i64(y3);
    const i64 endX = 2 * i64(x4) - sumX;
    const i64 endY = sumY - 2 * i64(y4);
    const i64 turn = startX * endY - startY * endX;
    const i64 along = startX * endX + startY * endY;
    whole = whole || (turn == 0 && along >= 0) || (startX == 0 && startY == 0) ||
            (endX == 0 && endY == 0);

    // A centre (vx, vy) is inside when vx² h² + vy² w² <= w² h².
    const i64 ww = i64(w) * w;
    const i64 hh = i64(h) * h;
    const i64 limit = ww * hh;
    for (int i = 0; i < h; ++i) {
        const i64 vy = sumY - 2 * i64(y1 + i) - 1;
        const i64 rest = limit - vy * vy * ww;
        if (rest < 0)
            continue;
        i64 reach = i64(std::sqrt(double(rest) / double(hh))); // the largest |vx| inside
        while ((reach + 1) * (reach + 1) * hh <= rest)
            ++reach;
        while (reach > 0 && reach * reach * hh > rest)
            --reach;
        const int lo = clampToInt(ceilDiv(-reach - 1 + sumX, 2));
        const int hi = clampToInt(floorDiv(reach - 1 + sumX, 2) + 1);
        RowRuns ellipse;
        ellipse.append(lo, hi);
        if (whole) {
            rows.inside[std::size_t(i)] = ellipse;
            continue;
        }
        // After the start ray: start × v >= 0; before the end ray: v × end >= 0.
        const RowRuns afterStart = columnsWhere(startY, startX * vy, sumX, lo, hi);
        const RowRuns beforeEnd = columnsWhere(-endY, -endX * vy, sumX, lo, hi);
        if (turn > 0) // less than half a turn: both
            rows.inside[std::size_t(i)] = intersect(afterStart, beforeEnd);
        else if (turn < 0) // more than half a turn: either
            rows.inside[std::size_t(i)] = unite(afterStart, beforeEnd);
        else // exactly half a turn
            rows.inside[std::size_t(i)] = afterStart;
    }

    // The rim: peel off, penWidth times, the pixels with a side neighbour outside.
    const bool oneRunPerRow = std::all_of(rows.inside.begin(), rows.inside.end(),
                                          [](const RowRuns& row) { return row.size() <= 1; });
    rows.rim.resize(std::size_t(h));
    rows.inner.resize(std::size_t(h));
    if (oneRunPerRow) {
        // The common case (an ellipse, a pie of less than half a turn), in plain numbers.
        std::vector<Run> inside(std::size_t(h), Run{0, 0});
        for (int i = 0; i < h; ++i)
            if (rows.inside[std::size_t(i)].size() == 1)
                inside[std::size_t(i)] = rows.inside[std::size_t(i)][0];
        std::vector<Run> inner = inside;
        std::vector<Run> next(inside.size());
        for (int pass = 0; pass < penWidth; ++pass) {
            for (int i = 0; i < h; ++i) {
                if (i == 0 || i == h - 1) {
                    next[std::size_t(i)] = Run{0, 0};
                    continue;
                }
                const Run& above = inner[std::size_t(i - 1)];
                const Run& here = inner[std::size_t(i)];
                const Run& below = inner[std::size_t(i + 1)];
                if (above.from >= above.to || here.from >= here.to || below.from >= below.to) {
                    next[std::size_t(i)] = Run{0, 0};
                    continue;
                }
                next[std::size_t(i)] = Run{std::max({here.from + 1, above.from, below.from}),
                                           std::min({here.to - 1, above.to, below.to})};
            }
            std::swap(inner, next);
        }
        for (int i = 0; i < h; ++i) {
            const Run& all = inside[std::size_t(i)];
            const Run& core = inner[std::size_t(i)];
            RowRuns& rim = rows.rim[std::size_t(i)];
            if (core.from < core.to) {
                rows.inner[std::size_t(i)].append(core.from, core.to);
                rim.append(all.from, core.from);
                rim.append(core.to, all.to);
            } else {
                rim.append(all.from, all.to);
            }
        }
        return rows;
    }

    std::vector<RowRuns> inner = rows.inside;
    for (int pass = 0; pass < penWidth; ++pass) {
        std::vector<RowRuns> next(inner.size());
        for (int i = 1; i < h - 1; ++i)
            next[std::size_t(i)] = intersect(
                intersect(shrinkSideways(inner[std::size_t(i)]), inner[std::size_t(i - 1)]),
                inner[std::size_t(i + 1)]);
        inner = std::move(next);
    }
    for (int i = 0; i < h; ++i)
        rows.rim[std::size_t(i)] = subtract(rows.inside[std::size_t(i)], inner[std::size_t(i)]);
    rows.inner = std::move(inner);
    return rows;
}

} // namespace platform
