#include "solver/literal_sweep.h"

void RelaxSweep(FieldGrid& grid, float Wall, float Ceil) {
    for (int y = 1; y < Ceil; ++y) {
        for (int x = 1; x < Wall; ++x) {
            if (!RelaxedKind(grid.p(x, y))) continue;
            // Five-point form of the axisymmetric Laplace equation with r = x cells: the mean of the four
            // neighbours, then the first-derivative term (1/r) dV/dr, i.e. (right - left) / (8 x). The division
            // stays a division: a multiplied reciprocal rounds differently and the capacitance would change in
            // its last digits.
            grid.a(x, y) = static_cast<float>(
                0.25 * (static_cast<double>(grid.a(x - 1, y)) + grid.a(x + 1, y) + grid.a(x, y + 1) + grid.a(x, y - 1)));
            const float eightX = static_cast<float>(8 * x);
            grid.a(x, y) = static_cast<float>(
                grid.a(x, y) + (static_cast<double>(grid.a(x + 1, y)) - grid.a(x - 1, y)) / eightX);
        }
    }
    // On the axis the radial term becomes a second d2V/dr2: the 4-and-6 formula.
    for (int z = 1; z < Ceil; ++z) {
        if (!RelaxedKind(grid.p(0, z))) continue;
        grid.a(0, z) = static_cast<float>((4.0 * grid.a(1, z) + grid.a(0, z - 1) + grid.a(0, z + 1)) / 6);
    }
}

void RelaxSweeps(FieldGrid& grid, float Wall, float Ceil, int sweeps) {
    for (int zz = 1; zz <= sweeps; ++zz) RelaxSweep(grid, Wall, Ceil);
}
