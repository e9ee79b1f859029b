#pragma once

#include "core/coil_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"
#include "core/pass_state.h"

// The potential at angle ts on the circle of radius R about (0, y_zero), from the four cells around the point,
// each scaled by the ratio of the point's and the cell's distance from the centre: exact for a potential that
// grows in proportion to that distance. From the run's float grid or the converged double field.
double SamplePotential(const FieldGrid& grid, double R, float ts, float y_zero);
double SamplePotential(const ConvergedField& field, double R, float ts, float y_zero);

// Gauss's law over the sphere: the outward field between the circles of radii g0 - 0.5 and g0 + 0.5, integrated
// over the sphere's zones, gives the enclosed charge in coulombs. The same integral, operation for operation, over
// the double field of a converged solve.
double ContourCharge(const FieldGrid& grid, const CoilCells& coil);
double ContourCharge(const ConvergedField& field, const CoilCells& coil);

// Cap, its change against the previous pass's Cap1 in percent, and the resonant frequency of Lfac x SecInd with
// Cap.
PassFigures PassResults(double Qt, const CoilCells& coil, float Lfac, float Cap1);
