#pragma once

#include "grid/field_grid.h"

// One in-place Gauss-Seidel sweep: the interior rows from the floor up, each from the axis outwards, then the
// axis from the floor up. Conductors (kind > 0) and the floor, ceiling and wall keep their potentials.
void RelaxSweep(FieldGrid& grid, float Wall, float Ceil);

// That many sweeps, one after the other.
void RelaxSweeps(FieldGrid& grid, float Wall, float Ceil, int sweeps);

// Which cells every solver relaxes: those of the relaxed rows and columns (below FirstNotBelow of Ceil and Wall,
// above the floor) that are not conductors. A contour marker (-1) relaxes like a free cell.
inline bool RelaxedKind(int kind) { return kind <= 0; }

// The first n >= 1 at which the sweep's strict bound n < bound (compared in floating point, as the sweep does)
// stops it, kept below limit: the end of the relaxed rows (bound Ceil) or columns (bound Wall) of a grid.
inline int FirstNotBelow(float bound, int limit) {
    int n = 1;
    while (n < bound && n < limit) ++n;
    return n;
}
