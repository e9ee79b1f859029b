#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "grid/charge_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"

// The five-point equations of a painted room, the same cells and equations as the converged solve's (every cell
// that RelaxedKind lets relax in columns 0 .. FirstNotBelow(Wall) - 1 and rows 1 .. FirstNotBelow(Ceil) - 1 an
// unknown, every other cell held at its potential), in their symmetric form (solver/cell_flux.h): a sparse
// symmetric positive definite matrix over the free cells, numbered column by column from the axis, and the
// right-hand sides that held potentials make. Whatever solves them (a factor, an iteration) starts from these.
class RoomEquations {
public:
    RoomEquations(const FieldGrid& grid, float Wall, float Ceil);

    std::int64_t Unknowns() const { return static_cast<std::int64_t>(cellX_.size()); }
    // The unknowns lie in columns 0 .. XEnd() - 1 and rows 1 .. YEnd() - 1.
    int XEnd() const { return xEnd_; }
    int YEnd() const { return yEnd_; }
    bool Free(int x, int y) const { return x >= 0 && x < xEnd_ && y >= 1 && y < yEnd_ && At(x, y) >= 0; }
    // The number of free cell (x, y); -1 for a held one.
    std::int64_t At(int x, int y) const {
        return unknown_[static_cast<std::size_t>(x) * static_cast<std::size_t>(ysize_) + static_cast<std::size_t>(y)];
    }
    int X(std::int64_t u) const { return cellX_[static_cast<std::size_t>(u)]; }
    int Y(std::int64_t u) const { return cellY_[static_cast<std::size_t>(u)]; }

    // The lower triangle, column by column (compressed columns): column c's entries are row[start[c] ..
    // start[c + 1] - 1], the diagonal (the sum of the cell's weights) first, then the free neighbours numbered
    // after it, above (the next number) before outwards (the next column). `start` holds Unknowns() + 1 values,
    // `row` and `value` room for LowerEntriesBound(); returns the entries written.
    std::int64_t LowerEntriesBound() const { return 3 * Unknowns(); }
    std::int64_t LowerTriangle(std::int64_t* start, std::int64_t* row, double* value) const;

    // Free cell u's whole column of the matrix: its diagonal, and its free neighbours in the order of its
    // equation's neighbours (below, above, inwards, outwards), each with its element (the face's weight, negated,
    // as the element of the neighbour's column; the matrix is symmetric).
    struct Column {
        double diagonal;
        int neighbours;
        std::int64_t unknown[4];
        double value[4];
    };
    Column ColumnOf(std::int64_t u) const;

    // Free cell u's right-hand side from the field's held cells: each held neighbour's potential times its weight.
    double HeldSum(std::int64_t u, const ConvergedField& field) const;

    // A free cell that listed held cells pull on: its number (`at`, which a solver may renumber), and the listed
    // cells next to it (indices into the list), in the order of its equation's neighbours, with their weights.
    struct Pull {
        std::int64_t at;
        int terms;
        double weight[4];
        std::size_t cell[4];
        // Its right-hand side when listed cell c is at potential[c] (the other held cells add nothing).
        double Sum(const double* potential) const {
            double sum = 0;
            for (int t = 0; t < terms; ++t) sum = sum + weight[t] * potential[cell[t]];
            return sum;
        }
    };
    std::vector<Pull> PullsOf(std::span<const CellAt> held) const;

private:
    int xEnd_ = 0;
    int yEnd_ = 0;
    int xsize_ = 0;
    int ysize_ = 0;
    std::vector<std::int64_t> unknown_;  // by grid cell (FieldGrid::Index): the free cell's number, or -1
    std::vector<int> cellX_;             // by unknown
    std::vector<int> cellY_;
};
