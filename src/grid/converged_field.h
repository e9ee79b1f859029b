#pragma once

#include <cstddef>
#include <vector>

#include "grid/field_grid.h"

// The potentials of the room's cells in double precision, for the solve that runs the five-point equations to
// their end. Same cells and indices as FieldGrid's potentials; each column is kept as its even rows and then its
// odd rows, so that the cells of one colour of the checkerboard lie together in a column and the cells around
// them in the other half and in the neighbouring columns, at the same place.
class ConvergedField {
public:
    ConvergedField() = default;

    // The grid's potentials widened to double, every cell, the spare ones beyond the wall and ceiling included.
    explicit ConvergedField(const FieldGrid& grid)
        : xsize(grid.xsize), ysize(grid.ysize), half_((grid.ysize + 1) / 2 + 1),
          values_(2 * static_cast<std::size_t>(grid.xsize) * static_cast<std::size_t>(half_), 0.0) {
        for (int x = 0; x < xsize; ++x)
            for (int y = 0; y < ysize; ++y) a(x, y) = grid.a(x, y);
    }

    double a(int x, int y) const { return values_[Offset(x, y & 1) + static_cast<std::size_t>(y >> 1)]; }
    double& a(int x, int y) { return values_[Offset(x, y & 1) + static_cast<std::size_t>(y >> 1)]; }

    // Rows parity, parity + 2, ... of column x: element i is row 2i + parity. The element past the last row is
    // there and holds 0, so that the cells above the top row of a half can be read without a test.
    double* Half(int x, int parity) { return values_.data() + Offset(x, parity); }
    const double* Half(int x, int parity) const { return values_.data() + Offset(x, parity); }

    int xsize = 0;
    int ysize = 0;

private:
    std::size_t Offset(int x, int parity) const {
        return (2 * static_cast<std::size_t>(x) + static_cast<std::size_t>(parity)) * static_cast<std::size_t>(half_);
    }

    int half_ = 0;
    std::vector<double> values_;
};
