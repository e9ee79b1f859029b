#pragma once

#include "grid/field_grid.h"
#include "run/pass_state.h"

// One in-place Gauss-Seidel sweep: the interior rows from the floor up, each from the axis outwards, then the
// axis from the floor up. Conductors (kind > 0) and the floor, ceiling and wall keep their potentials.
void RelaxSweep(FieldGrid& grid, float Wall, float Ceil);

// CountInc sweeps, then count grows by CountInc.
void RelaxBatch(FieldGrid& grid, float Wall, float Ceil, PassState& pass);
