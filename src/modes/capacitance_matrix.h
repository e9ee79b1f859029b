#pragma once

#include <functional>
#include <vector>

#include "core/coil_cells.h"
#include "grid/field_grid.h"
#include "modes/excitations.h"
#include "solver/room_solves.h"

// The length of a cell in metres: cells to the user's unit (AcF), to inches (Mult), to metres.
double CellMetres(const CoilCells& coil);

// The coil's capacitance matrix over its nodes 1 .. K, in farads, element (i, j) at (i - 1) K + (j - 1):
// C_ij = 2 pi eps0 h sum over the coil's cells of phi_i r_j, phi_i excitation i's potential on the cell and r_j the
// five-point flux sum there of the room solved with excitation j (the coil charge's own sum, solver/cell_flux.h),
// h the cell in metres: the plain integral of Gauss's law, without the contour factor of the printed capacitance.
// The room is solved by `room` (the program factors it: solver/direct_solve.h) on the painted grid's cells (every
// conductor held, at 0 but for the coil's cells); only the potentials of the free cells next to the coil are kept.
// `solved` is told the excitations solved so far. Symmetric and positive definite up to the solves' rounding.
std::vector<double> CapacitanceMatrix(const RoomSolves& room, const FieldGrid& grid, const CoilCells& coil,
                                      const Excitations& excitations,
                                      const std::function<void(int solved)>& solved = {});
