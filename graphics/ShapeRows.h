#pragma once
// The pixels of an ellipse or a pie, row by row, as runs of whole pixels: the canvas's shapes
// without any drawing. A pixel belongs to a shape when its centre lies inside it (on the border
// included); the rim is what lies within the pen's width of the outside.

#include <vector>

namespace platform {

// Columns [from, to) of one row.
struct Run {
    int from;
    int to;
};

// The runs of one row, left to right, neither overlapping nor touching.
class RowRuns {
public:
    // Enough for a pie's row and its rim (at most six runs).
    static constexpr int Capacity = 8;
    int size() const { return m_size; }
    const Run& operator[](int i) const { return m_runs[i]; }
    // Adds a run to the right of every run held; a run touching the last one joins it.
    void append(int from, int to);

    friend RowRuns intersect(const RowRuns& a, const RowRuns& b);
    friend RowRuns subtract(const RowRuns& a, const RowRuns& b);
    friend RowRuns unite(const RowRuns& a, const RowRuns& b);
    // The columns whose left and right neighbours are in a run as well.
    friend RowRuns shrinkSideways(const RowRuns& a);

private:
    Run m_runs[Capacity]{}; // the first m_size are the runs; a fixed size copies fastest
    int m_size = 0;
};

// A shape over the rows from top on: inside[i] is row top + i, rim[i] its part within the pen's
// width of the outside, inner[i] the rest.
struct ShapeRows {
    int top = 0;
    std::vector<RowRuns> inside;
    std::vector<RowRuns> rim;
    std::vector<RowRuns> inner;
};

// The ellipse in the box from (x1, y1) up to, not including, (x2, y2), cut to the part
// counterclockwise on the screen from the ray through (x3, y3) to the ray through (x4, y4), both
// from the box's centre; with whole set (or coinciding rays) the whole ellipse. The box must be
// normalised (x1 < x2, y1 < y2).
ShapeRows pieRows(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool whole,
                  int penWidth);

} // namespace platform
