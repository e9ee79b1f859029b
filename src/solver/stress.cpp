#include "solver/stress.h"

#include <cmath>

namespace {

// Each difference in double, their mean stored as a float.
float MeanStep(const FieldGrid& grid, int x, int y) {
    const double v = grid.a(x, y);
    return static_cast<float>((std::fabs(v - grid.a(x - 1, y)) + std::fabs(v - grid.a(x + 1, y)) +
                               std::fabs(v - grid.a(x, y + 1)) + std::fabs(v - grid.a(x, y - 1))) /
                              4.0);
}

}  // namespace

StressField ComputeStress(const FieldGrid& grid, const CoilCells& cells) {
    StressField field;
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
            field.Str.push_back(MeanStep(grid, x, y));
            const double stress = StressPerInch(field.AcF, field.Str.back(), field.Mult);
            if (stress > field.StressMax) field.StressMax = static_cast<float>(stress);
        }
        field.runningMax.push_back(field.StressMax);
    }
    return field;
}
