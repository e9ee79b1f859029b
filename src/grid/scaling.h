#pragma once

#include "core/coil_answers.h"
#include "core/coil_cells.h"

// The secondary's radius in cells at the dialogue's scale; the final scale rounds it down to whole cells.
double SecondaryRadiusCells(const CoilAnswers& answers);

// The arrangement in grid cells: the scale is first lowered so that the secondary's radius is a whole number of
// cells, heights and the room become whole cells, the secondary's diameter and the terminals' sizes keep their
// fractions; Htot and g0 are derived from the converted values. Needs a secondary radius of at least one cell.
CoilCells ScaleToGrid(const CoilAnswers& answers);
