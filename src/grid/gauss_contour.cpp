#include "grid/gauss_contour.h"

#include <algorithm>
#include <cmath>

#include "grid/cell_index.h"

namespace {

// The centre lies on the axis half a cell above row PriH + g0, so that no grid row passes through it.
float RingCentre(const CoilCells& c) { return static_cast<float>(static_cast<double>(c.PriH) + c.g0 + 0.5); }

// The ring's cells, one for each of 3140 angles from -1.5700001 to 1.5690345 (a 32-bit angle stepped by 0.001),
// as the column and row coordinates that truncate to the cell. No angle is exactly 0, so the ring's outermost
// column is g0 - 1.
template <class Visit>
void ForEachRingPoint(const CoilCells& c, Visit visit) {
    const float y_zero = RingCentre(c);
    const double R = c.g0 - 0.5;
    for (float ts = -1.57f; ts <= 1.57; ts = static_cast<float>(ts + 0.001)) {
        const double xr = std::cos(static_cast<double>(ts)) * R;
        const double yr = std::sin(static_cast<double>(ts)) * R + y_zero;
        visit(xr + 0.5, yr + 0.5);
    }
}

}  // namespace

float MarkGaussContour(const CoilCells& coil, FieldGrid& grid) {
    // Only free cells are marked: a conductor the ring crosses (the primary, often) stays whole.
    const int columns = std::min(grid.xsize, static_cast<int>(coil.Wall) + 1);
    const int rows = std::min(grid.ysize, static_cast<int>(coil.Ceil) + 1);
    ForEachRingPoint(coil, [&](double column, double row) {
        int x = 0;
        int y = 0;
        if (TruncIndex(column, columns, x) && TruncIndex(row, rows, y) && grid.p(x, y) == 0) grid.p(x, y) = -1;
    });
    return RingCentre(coil);
}
