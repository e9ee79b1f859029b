#pragma once

#include <cmath>

#include "core/coil_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"

// A mean potential step of Str volts per cell in volts per inch: cells per user unit over inches per user unit.
inline double StressPerInch(double AcF, double Str, double Mult) { return AcF * Str / Mult; }

// The field stress of an inner cell of the room (columns 1 .. Wall-1, rows 1 .. Ceil-1) in volts per inch: the
// mean potential step to the four neighbours, each difference in double, the mean kept at the precision of the
// potentials (a float from a run's grid, a double from a converged field).
template <class Field>
double CellStress(const Field& grid, const CoilCells& cells, int x, int y) {
    using Level = decltype(grid.a(x, y));
    const double v = grid.a(x, y);
    const Level Str = static_cast<Level>((std::fabs(v - grid.a(x - 1, y)) + std::fabs(v - grid.a(x + 1, y)) +
                                          std::fabs(v - grid.a(x, y + 1)) + std::fabs(v - grid.a(x, y - 1))) /
                                         4.0);
    return StressPerInch(cells.AcF, Str, cells.Mult);
}

// The largest stress so far as a float, with one more stress taken in: a stress above it becomes it. The result
// is the float of the largest stress whatever the order the stresses come in, since rounding keeps their order.
inline float TakeLarger(float StressMax, double stress) {
    return stress > StressMax ? static_cast<float>(stress) : StressMax;
}

// The largest stress of the room's inner cells, 0 when it has none.
float LargestStress(const FieldGrid& grid, const CoilCells& cells);
float LargestStress(const ConvergedField& field, const CoilCells& cells);
