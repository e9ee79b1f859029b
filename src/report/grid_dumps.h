#pragma once

#include "dialogue/coil_model.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"
#include "run/pass_state.h"

// Tables of the room's cross-section, ceiling first, the axis in the middle column and the wall at both ends.

// diag.xls: the kind of every cell (0 free, 1 conductor, -1 Gauss contour), once before the first pass.
void DumpCellKinds(const FieldGrid& grid, const CoilModel& coil);

// voutput.xls: the potential of every cell.
void DumpPotentials(const FieldGrid& grid, const CoilModel& coil);
void DumpPotentials(const ConvergedField& field, const CoilModel& coil);

// soutput.xls: the field stress of every inner cell in volts per inch, with the running maximum rewritten into
// StressMax.txt after every line; StressMax is the largest of the pass.
void DumpStress(const FieldGrid& grid, const CoilModel& coil, PassState& pass);
void DumpStress(const ConvergedField& field, const CoilModel& coil, PassState& pass);

// The largest stress of the inner cells, as DumpStress finds it, without writing anything.
float LargestStress(const ConvergedField& field, const CoilModel& coil);

// The stress of an inner cell: the mean potential step to its four neighbours, from volts per cell to volts per
// inch. The mean is held at the precision of the potentials: a 32-bit float from the run's grid, a double from
// the converged field.
double CellStress(const FieldGrid& grid, const CoilModel& coil, int x, int y);
double CellStress(const ConvergedField& field, const CoilModel& coil, int x, int y);
