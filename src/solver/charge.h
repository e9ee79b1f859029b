#pragma once

#include <array>

#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "grid/charge_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"

// The charge on the coil, in coulombs: the sum of the charges that the field puts on the coil's own cells. A free
// cell's five-point equation says that the weighted differences to its four neighbours sum to zero; at a
// conductor their sum is the charge there. From the run's float grid or the converged double field, the cells
// widened to double as they are read.
double CoilCharge(const FieldGrid& grid, const ChargeCells& cells, const CoilCells& coil);
double CoilCharge(const ConvergedField& field, const ChargeCells& cells, const CoilCells& coil);

// The charge on each kind of charged cell over the top voltage, in farads, scaled as the capacitance is (before
// its rounding to a float): the winding's and the terminals' add up to it, and all five to about zero once the
// field has converged.
using ChargesByKind = std::array<double, kChargeKinds>;
ChargesByKind ChargesOverTopVoltage(const FieldGrid& grid, const ChargeCells& cells, const CoilCells& coil);
ChargesByKind ChargesOverTopVoltage(const ConvergedField& field, const ChargeCells& cells, const CoilCells& coil);

// Cap, its change against the previous pass's Cap1 in percent, and the resonant frequency of Lfac x SecInd with
// Cap.
PassFigures PassResults(double Qt, const CoilCells& coil, float Lfac, float Cap1);
