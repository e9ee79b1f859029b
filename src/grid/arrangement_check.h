#pragma once

#include <string>

#include "core/coil_answers.h"
#include "core/coil_cells.h"

// Why the confirmed answers cannot be computed at the dialogue's scale (a secondary thinner than the grid), or
// an empty string. Checked before anything is written.
std::string ScalingFault(const CoilAnswers& answers);

// Why the arrangement, in cells, cannot be computed (a length that is not a number, grids larger than
// memoryBytes, a Gauss contour outside the grid, an undefined primary slope or winding profile), or an empty
// string. The text says what to change. A memoryBytes of 0 means unknown: no limit.
std::string ArrangementFault(const CoilCells& cells, double memoryBytes);

// The physical memory of this machine in bytes, 0 when it cannot be told.
double PhysicalMemoryBytes();
