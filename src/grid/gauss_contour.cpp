#include "grid/gauss_contour.h"

#include "grid/cell_index.h"

namespace {

// 3140 angles from -1.5700001 to 1.5690345. No angle is exactly 0, so the ring's outermost column is g0 - 1.
template <class Visit>
void ForEachRingCell(const CoilCells& c, Visit visit) {
    const float y_zero = ContourCentre(c);
    for (float ts = -1.57f; ts <= 1.57; ts = static_cast<float>(ts + 0.001)) {
        const ContourPoint point = PointOnContour(c.g0 - 0.5, ts, y_zero);
        visit(point.xr + 0.5, point.yr + 0.5);
    }
}

}  // namespace

float MarkGaussContour(const CoilCells& coil, FieldGrid& grid) {
    // Only free cells are marked: a conductor the ring crosses (the primary, often) stays whole.
    ForEachRingCell(coil, [&grid](double column, double row) {
        int x = 0;
        int y = 0;
        if (TruncIndex(column, grid.xsize, x) && TruncIndex(row, grid.ysize, y) && grid.p(x, y) == 0)
            grid.p(x, y) = -1;
    });
    return ContourCentre(coil);
}

bool GaussContourFits(const CoilCells& coil, int xsize, int ysize) {
    int ignored = 0;
    bool fits = true;
    ForEachRingCell(coil, [&](double column, double row) {
        fits = fits && TruncIndex(column, xsize, ignored) && TruncIndex(row, ysize, ignored);
    });
    const float y_zero = ContourCentre(coil);
    ForEachChargeAngle([&](float ts) {
        for (const double R : {coil.g0 - 0.5, coil.g0 + 0.5}) {
            const ContourPoint point = PointOnContour(R, ts, y_zero);
            fits = fits && TruncIndex(point.xr, xsize, ignored) && TruncIndex(point.xr + 1, xsize, ignored) &&
                   TruncIndex(point.yr, ysize, ignored) && TruncIndex(point.yr + 1, ysize, ignored);
        }
    });
    return fits;
}
