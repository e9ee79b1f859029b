#pragma once

#include <cmath>

#include "core/coil_cells.h"
#include "grid/field_grid.h"

// The Gauss sphere is centred on the axis half a cell above row PriH + g0, so that no grid row passes through
// its centre and no distance from it to a cell is ever zero.
inline float ContourCentre(const CoilCells& c) {
    return static_cast<float>(static_cast<double>(c.PriH) + c.g0 + 0.5);
}

// A point at angle ts (from -pi/2 at the bottom to +pi/2 at the top) on the circle of radius R about the centre.
struct ContourPoint {
    double xr;
    double yr;
};
inline ContourPoint PointOnContour(double R, float ts, float y_zero) {
    return {std::cos(static_cast<double>(ts)) * R, std::sin(static_cast<double>(ts)) * R + y_zero};
}

// The angles at which the sphere's two circles, of radii g0 - 0.5 and g0 + 0.5, are checked against the grid: a
// 32-bit angle stepped by 0.0001 from just below -pi/2 to just above +pi/2, 31414 of them.
template <class Visit>
void ForEachChargeAngle(Visit visit) {
    for (float ts = -1.5708f; 1.5708 >= ts; ts = static_cast<float>(ts + 0.0001)) visit(ts);
}

// Marks, with kind -1, the free cells the inner circle of radius g0 - 0.5 passes through, and returns the centre.
// The ring only shows in diag.xls: it is relaxed like free space and no longer takes part in the charge.
float MarkGaussContour(const CoilCells& coil, FieldGrid& grid);

// Whether the marked ring and both circles of the sphere, with the cells beside them, lie inside a grid of xsize
// by ysize cells. An arrangement whose sphere does not fit is refused, as it always has been.
bool GaussContourFits(const CoilCells& coil, int xsize, int ysize);
