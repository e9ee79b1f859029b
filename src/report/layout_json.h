#pragma once

#include <string>

#include "core/coil_cells.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"

// Where the conductors and the Gauss ring lie on the grid, for pictures and tools that draw the arrangement:
//
//   {
//     "conductors": {"winding": [[x, y], ...], "terminals": [...], "leads": [...], "primary": [...],
//                    "strike-rail": [...]},
//     "gauss_ring": [[x, y], ...],
//     "cut": ["strike rail", ...]
//   }
//
// The cells of the room as diag.xls shows them: x is the column from the axis (0 .. Wall), y the row from the
// floor (0 .. Ceil). Every conductor cell appears once, under the kind that painted it last (whose potential it
// holds): the winding's own cells, the terminals with the cells closing their outlines, the leads up the axis, the
// primary, the strike rail; these are diag.xls's cells of kind 1. The ring is its cells of kind -1. Each list is
// sorted by y, then x. "cut" names the conductors that reach beyond the grid, as the console's note does. The
// object's lines after its first are indented by `indent`.
std::string LayoutObject(const ElectrodeLayout& layout, const FieldGrid& grid, const CoilCells& cells,
                         const std::string& indent);
