#pragma once

#include <cstddef>
#include <vector>

#include "core/coil_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"

// A mean potential step of Str volts per cell in volts per inch: cells per user unit over inches per user unit.
inline double StressPerInch(double AcF, double Str, double Mult) { return AcF * Str / Mult; }

// The field stress of the room's inner cells (columns 1 .. Wall-1, rows 1 .. Ceil-1): the mean potential step to
// the four neighbours, in volts per cell at the precision of the potentials (a float from a run's grid, a double
// from a converged field), turned into volts per inch when read.
template <class Level>
struct StressFieldOf {
    int Wall = 0;
    int Ceil = 0;
    double AcF = 0;
    double Mult = 0;
    std::vector<Level> Str;          // row by row from y = Ceil - 1 down to 1, each from x = Wall - 1 down to 1
    std::vector<float> runningMax;   // the largest stress of the rows so far, after each row in that order
    float StressMax = 0;             // the largest of all

    int RowCells() const { return Wall > 1 ? Wall - 1 : 0; }
    // Row k counts from the top inner row; cell i from the inner column next to the wall.
    double Stress(int k, int i) const {
        return StressPerInch(AcF,
                             Str[static_cast<std::size_t>(k) * static_cast<std::size_t>(RowCells()) +
                                 static_cast<std::size_t>(i)],
                             Mult);
    }
};
using StressField = StressFieldOf<float>;
using ConvergedStressField = StressFieldOf<double>;

StressField ComputeStress(const FieldGrid& grid, const CoilCells& cells);
ConvergedStressField ComputeStress(const ConvergedField& field, const CoilCells& cells);

// The largest stress alone, as ComputeStress finds it, with nothing stored.
float LargestStress(const ConvergedField& field, const CoilCells& cells);
