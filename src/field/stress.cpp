#include "field/stress.h"

namespace {

template <class Field>
float LargestOf(const Field& grid, const CoilCells& cells) {
    float StressMax = 0;
    for (int y = static_cast<int>(cells.Ceil) - 1; y >= 1; --y)
        for (int x = static_cast<int>(cells.Wall) - 1; x >= 1; --x)
            StressMax = TakeLarger(StressMax, CellStress(grid, cells, x, y));
    return StressMax;
}

}  // namespace

float LargestStress(const FieldGrid& grid, const CoilCells& cells) { return LargestOf(grid, cells); }
float LargestStress(const ConvergedField& field, const CoilCells& cells) { return LargestOf(field, cells); }
