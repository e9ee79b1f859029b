#pragma once

#include <string>

#include "dialogue/coil_model.h"

// Why the confirmed answers cannot be computed at the dialogue's scale (a secondary thinner than the grid), or
// an empty string. Checked before anything is written.
std::string ScalingFault(const CoilModel& user);

// Why the arrangement, in cells, cannot be computed (a length that is not a number, a grid beyond the memory, a
// Gauss contour outside the grid, an undefined primary slope or winding profile), or an empty string. The text
// says what to change.
std::string ArrangementFault(const CoilModel& cells);

// The physical memory of this machine in bytes, 0 when it cannot be told.
double PhysicalMemoryBytes();
