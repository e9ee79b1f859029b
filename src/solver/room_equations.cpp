/*
 * Sets up the five-point equations of a room's relaxed cells as a symmetric linear system, with
 * one unknown per free cell. The constructor fixes the numbering, and everything after it relies
 * on that order. Free neighbours become off-diagonal entries of the matrix, while held neighbours
 * are left out of it and enter through weighted sums of their potentials, either summed at once or
 * listed as weights for later use.
 */
#include "solver/room_equations.h"

#include "solver/cell_flux.h"
#include "solver/literal_sweep.h"

namespace {

// The neighbours of a cell in the order its equation sums them: below, above, inwards, outwards.
struct Neighbour {
    int dx;
    int dy;
};
constexpr Neighbour kNeighbours[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

double WeightTowards(const FaceWeights& w, const Neighbour& n) {
    return n.dx > 0 ? w.east : n.dx < 0 ? w.west : w.northSouth;
}

}  // namespace

// Numbers run up each column from y = 1, then on to the next column outwards. With two columns of
// two free rows, (0,1), (0,2), (1,1), (1,2) become 0, 1, 2, 3. Held cells keep -1.
RoomEquations::RoomEquations(const FieldGrid& grid, float Wall, float Ceil)
    : xEnd_(FirstNotBelow(Wall, grid.xsize - 1)),
      yEnd_(FirstNotBelow(Ceil, grid.ysize - 1)),
      xsize_(grid.xsize),
      ysize_(grid.ysize),
      unknown_(grid.potential.size(), -1) {
    std::int64_t n = 0;
    for (int x = 0; x < xEnd_; ++x)
        for (int y = 1; y < yEnd_; ++y)
            if (RelaxedKind(grid.p(x, y))) {
                unknown_[grid.Index(x, y)] = n++;
                cellX_.push_back(x);
                cellY_.push_back(y);
            }
}

// The diagonal counts the faces towards held neighbours too, though these get no entry here. On
// the axis there is no inward face, so the west weight is left out.
RoomEquations::Column RoomEquations::ColumnOf(std::int64_t u) const {
    const int x = X(u);
    const int y = Y(u);
    const FaceWeights w = FaceWeightsOf(x);
    Column column{x == 0 ? w.east + 2 * w.northSouth : w.east + w.west + 2 * w.northSouth, 0, {}, {}};
    for (const Neighbour& nb : kNeighbours) {
        const int nx = x + nb.dx;
        const int ny = y + nb.dy;
        if (!Free(nx, ny)) continue;
        column.unknown[column.neighbours] = At(nx, ny);
        // The face inwards is the inner cell's face outwards: its element is the one of that cell's column.
        column.value[column.neighbours++] = nb.dx < 0 ? -FaceWeightsOf(nx).east : -WeightTowards(w, nb);
    }
    return column;
}

// Writes compressed columns, diagonal first and rows ascending. `start` needs n + 1 places, `row`
// and `value` up to 3n. Four free cells in a two by two square give starts 0, 3, 5, 7, 8.
std::int64_t RoomEquations::LowerTriangle(std::int64_t* start, std::int64_t* row, double* value) const {
    const std::int64_t n = Unknowns();
    std::int64_t entries = 0;
    for (std::int64_t c = 0; c < n; ++c) {
        const Column column = ColumnOf(c);
        start[c] = entries;
        row[entries] = c;
        value[entries++] = column.diagonal;
        // The neighbours numbered after the cell, above (the next number) before outwards (the next column).
        for (int k = 0; k < column.neighbours; ++k)
            if (column.unknown[k] > c) {
                row[entries] = column.unknown[k];
                value[entries++] = column.value[k];
            }
    }
    start[n] = entries;
    return entries;
}

double RoomEquations::HeldSum(std::int64_t u, const ConvergedField& field) const {
    const int x = X(u);
    const int y = Y(u);
    const FaceWeights w = FaceWeightsOf(x);
    double sum = 0;
    for (const Neighbour& nb : kNeighbours) {
        const int nx = x + nb.dx;
        const int ny = y + nb.dy;
        // An axis cell has no neighbour at x = -1, so this must be tested before the field is
        // read.
        if (nx < 0 || Free(nx, ny)) continue;
        sum = sum + WeightTowards(w, nb) * field.a(nx, ny);
    }
    return sum;
}

// Keeps HeldSum's weights and order, but names each held cell by its index in `held`. Listed cells
// must lie inside the grid; if one is listed twice, the later index wins.
std::vector<RoomEquations::Pull> RoomEquations::PullsOf(std::span<const CellAt> held) const {
    std::vector<std::int32_t> heldAt(static_cast<std::size_t>(xsize_) * static_cast<std::size_t>(ysize_), -1);
    for (std::size_t c = 0; c < held.size(); ++c)
        heldAt[static_cast<std::size_t>(held[c].x) * static_cast<std::size_t>(ysize_) +
               static_cast<std::size_t>(held[c].y)] = static_cast<std::int32_t>(c);
    const auto HeldIndex = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= xsize_ || y >= ysize_) return std::int32_t{-1};
        return heldAt[static_cast<std::size_t>(x) * static_cast<std::size_t>(ysize_) + static_cast<std::size_t>(y)];
    };
    std::vector<Pull> pulls;
    const std::int64_t n = Unknowns();
    for (std::int64_t u = 0; u < n; ++u) {
        const int x = X(u);
        const int y = Y(u);
        const FaceWeights w = FaceWeightsOf(x);
        Pull pull{u, 0, {}, {}};
        for (const Neighbour& nb : kNeighbours) {
            const int nx = x + nb.dx;
            const int ny = y + nb.dy;
            if (nx < 0 || Free(nx, ny)) continue;
            const std::int32_t c = HeldIndex(nx, ny);
            // Held cells missing from the list contribute no term.
            if (c < 0) continue;
            pull.weight[pull.terms] = WeightTowards(w, nb);
            pull.cell[pull.terms++] = static_cast<std::size_t>(c);
        }
        if (pull.terms > 0) pulls.push_back(pull);
    }
    return pulls;
}
