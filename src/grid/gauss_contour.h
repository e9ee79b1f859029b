#pragma once

#include "core/coil_cells.h"
#include "grid/field_grid.h"

// Marks, with kind -1, the free cells of the room (columns 0 .. Wall, rows 0 .. Ceil) that the Gauss sphere's
// ring, the half circle of radius g0 - 0.5 about a centre on the axis, passes through, and returns the centre's
// height. The ring only shows in diag.xls: it is relaxed like free space and takes no part in the charge, so a
// ring that the ceiling or the walls cut is simply drawn where it lies inside the room.
float MarkGaussContour(const CoilCells& coil, FieldGrid& grid);
