#pragma once

#include "grid/field_grid.h"

// One in-place Gauss-Seidel sweep: the interior rows from the floor up, each from the axis outwards, then the
// axis from the floor up. Conductors (kind > 0) and the floor, ceiling and wall keep their potentials.
void RelaxSweep(FieldGrid& grid, float Wall, float Ceil);

// That many sweeps, one after the other.
void RelaxSweeps(FieldGrid& grid, float Wall, float Ceil, int sweeps);
