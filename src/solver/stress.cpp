#include "solver/stress.h"

#include <cmath>

namespace {

// Each difference in double, their mean stored at the precision of the potentials.
template <class Level, class Field>
Level MeanStep(const Field& grid, int x, int y) {
    const double v = grid.a(x, y);
    return static_cast<Level>((std::fabs(v - grid.a(x - 1, y)) + std::fabs(v - grid.a(x + 1, y)) +
                               std::fabs(v - grid.a(x, y + 1)) + std::fabs(v - grid.a(x, y - 1))) /
                              4.0);
}

template <class Level, class Field>
StressFieldOf<Level> StressOf(const Field& grid, const CoilCells& cells) {
    StressFieldOf<Level> field;
    field.Wall = static_cast<int>(cells.Wall);
    field.Ceil = static_cast<int>(cells.Ceil);
    field.AcF = cells.AcF;
    field.Mult = cells.Mult;
    const int rows = field.Ceil > 1 ? field.Ceil - 1 : 0;
    field.Str.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(field.RowCells()));
    field.runningMax.reserve(static_cast<std::size_t>(rows));
    // The maximum compares each stress, a double, with the float maximum so far, and keeps it as a float.
    for (int y = field.Ceil - 1; y >= 1; --y) {
        for (int x = field.Wall - 1; x >= 1; --x) {
            field.Str.push_back(MeanStep<Level>(grid, x, y));
            const double stress = StressPerInch(field.AcF, field.Str.back(), field.Mult);
            if (stress > field.StressMax) field.StressMax = static_cast<float>(stress);
        }
        field.runningMax.push_back(field.StressMax);
    }
    return field;
}

}  // namespace

StressField ComputeStress(const FieldGrid& grid, const CoilCells& cells) { return StressOf<float>(grid, cells); }

ConvergedStressField ComputeStress(const ConvergedField& field, const CoilCells& cells) {
    return StressOf<double>(field, cells);
}

float LargestStress(const ConvergedField& field, const CoilCells& cells) {
    float StressMax = 0;
    for (int y = static_cast<int>(cells.Ceil) - 1; y >= 1; --y) {
        for (int x = static_cast<int>(cells.Wall) - 1; x >= 1; --x) {
            const double stress = StressPerInch(cells.AcF, MeanStep<double>(field, x, y), cells.Mult);
            if (stress > StressMax) StressMax = static_cast<float>(stress);
        }
    }
    return StressMax;
}
