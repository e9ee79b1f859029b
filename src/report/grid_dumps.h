#pragma once

#include "core/coil_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"
#include "report/result_files.h"
#include "solver/stress.h"

// Tables of the room's cross-section, ceiling first, the axis in the middle column and the wall at both ends.

// diag.xls: the kind of every cell (0 free, 1 conductor, -1 Gauss contour), once before the first pass.
void DumpCellKinds(ResultFiles& files, const FieldGrid& grid, const CoilCells& cells);

// voutput.xls: the potential of every cell, from a run's grid or from a converged field.
void DumpPotentials(ResultFiles& files, const FieldGrid& grid, const CoilCells& cells);
void DumpPotentials(ResultFiles& files, const ConvergedField& field, const CoilCells& cells);

// soutput.xls: the field stress of every inner cell in volts per inch, with the running maximum written into
// StressMax.txt after every line, so that an interrupted table still has the largest stress of its lines beside it.
void DumpStress(ResultFiles& files, const StressField& stress);
void DumpStress(ResultFiles& files, const ConvergedStressField& stress);
