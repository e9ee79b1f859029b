#pragma once

#include "core/coil_cells.h"
#include "grid/charge_cells.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"

// The room of an arrangement in cells: the conductors as laid out and painted on its grid, and the Gauss contour
// marked.
struct Room {
    FieldGrid grid;
    ElectrodeLayout layout;
    float Lfac = 0;
    ChargeCells charged;  // the cells whose charges are summed, sorted by a run before its solve; empty after
                          // PaintRoom alone
};

// The conductors laid out on the room's grid, before any grid is made (the checks of an arrangement need them).
ElectrodeLayout LayOutRoom(const CoilCells& cells);

// The grid made and painted with `layout`, and the Gauss contour marked.
Room PaintRoom(const CoilCells& cells, ElectrodeLayout layout);
