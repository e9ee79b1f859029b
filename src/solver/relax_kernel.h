#pragma once

#include "grid/field_grid.h"

// How the potentials are relaxed: the fast kernel on every core, or the literal sweeps, the reference that the
// fast kernel is checked against. Both leave the same grid, bit for bit.
enum class RelaxKernel { Fast, Literal };

// That many sweeps of the room with the chosen kernel.
void RelaxWith(RelaxKernel kernel, FieldGrid& grid, float Wall, float Ceil, int sweeps);
