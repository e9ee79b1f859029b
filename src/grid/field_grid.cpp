/*
 * Sizes and allocates the potential and kind grids; the byte estimate needs no allocation, so a
 * run can be refused beforehand.
 */
#include "grid/field_grid.h"

#include <new>
#include <string>

#include "core/run_stopped.h"

double FieldGridBytes(float Wall, float Ceil) {
    return (static_cast<double>(Wall) + kGridMargin) * (static_cast<double>(Ceil) + kGridMargin) *
           (sizeof(float) + sizeof(int));
}

FieldGrid MakeFieldGrid(float Wall, float Ceil) {
    FieldGrid grid;
    grid.xsize = GridCells(Wall);
    grid.ysize = GridCells(Ceil);
    // Widened before multiplying: 50000 by 50000 cells is 2.5e9, more than a 32-bit int holds.
    const std::size_t cells = static_cast<std::size_t>(grid.xsize) * static_cast<std::size_t>(grid.ysize);
    try {
        grid.potential.assign(cells, 0.0f);
        // Kind 0 leaves every cell free until a conductor is painted.
        grid.kind.assign(cells, 0);
    } catch (const std::bad_alloc&) {
        throw RunStopped("the grids of " + std::to_string(grid.xsize) + " by " + std::to_string(grid.ysize) +
                         " cells could not be allocated: choose a smaller grid size");
    }
    return grid;
}
