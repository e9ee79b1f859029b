#pragma once

#include "core/coil_cells.h"
#include "grid/converged_field.h"

// The magnitude of the electric field at a cell of the solved room, in volts per centimetre for each kilovolt at
// the top: the same measure as the terminals' surface field and air's breakdown field, so that a builder can
// multiply it by a top voltage in kilovolts and compare it with Peek's onset. Not the stress tables' figure, which
// is the mean potential step to the four neighbours (about half the field along an axis, and never its
// direction's sum). The gradient is the central difference across the cell, one-sided at the wall, the floor and
// the ceiling; on the axis the radial part is 0 by symmetry. At a conductor's staircase surface the central
// difference straddles the step and gives about half the field beside it: the surface field's own fit
// (surface_field.h) is the figure for breakout.
double FieldMagnitudeVoltsPerCmPerKilovolt(const ConvergedField& field, const CoilCells& cells, int x, int y);
