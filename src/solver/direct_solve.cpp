#include "solver/direct_solve.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/run_stopped.h"
#include "solver/cell_flux.h"
#include "solver/literal_sweep.h"
#include "solver/room_dissection.h"
#include "solver/tree_factor.h"

namespace {

// The neighbours of a cell in the order its column of the matrix lists them: below, above, inwards, outwards.
struct Neighbour {
    int dx;
    int dy;
};
constexpr Neighbour kNeighbours[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

double WeightTowards(const FaceWeights& w, const Neighbour& n) {
    return n.dx > 0 ? w.east : n.dx < 0 ? w.west : w.northSouth;
}

}  // namespace

struct FactoredRoom::Factor {
    int xEnd = 0;
    int yEnd = 0;
    int xsize = 0;
    int ysize = 0;
    std::vector<std::int64_t> unknown;  // by grid cell (FieldGrid::Index): the free cell's number, or -1
    std::vector<int> cellX;             // by unknown
    std::vector<int> cellY;
    std::unique_ptr<TreeFactor> L;

    std::int64_t At(int x, int y) const {
        return unknown[static_cast<std::size_t>(x) * static_cast<std::size_t>(ysize) + static_cast<std::size_t>(y)];
    }
    bool Free(int x, int y) const { return x >= 0 && x < xEnd && y >= 1 && y < yEnd && At(x, y) >= 0; }

    // The factor's row of each unknown: the matrix is factored with its rows and columns reordered.
    std::int64_t Row(std::int64_t unknown) const { return rowOf[static_cast<std::size_t>(unknown)]; }
    std::vector<std::int64_t> rowOf;
};

FactoredRoom::FactoredRoom(const FieldGrid& grid, float Wall, float Ceil, unsigned threads,
                           const ThreadStarter& start) {
    factor_ = std::make_unique<Factor>();
    Factor& f = *factor_;
    f.xsize = grid.xsize;
    f.ysize = grid.ysize;
    f.yEnd = FirstNotBelow(Ceil, grid.ysize - 1);
    f.xEnd = FirstNotBelow(Wall, grid.xsize - 1);
    f.unknown.assign(grid.potential.size(), -1);
    std::int64_t n = 0;
    for (int x = 0; x < f.xEnd; ++x)
        for (int y = 1; y < f.yEnd; ++y)
            if (RelaxedKind(grid.p(x, y))) {
                f.unknown[grid.Index(x, y)] = n++;
                f.cellX.push_back(x);
                f.cellY.push_back(y);
            }
    if (n == 0) return;

    // Nested dissection of the room's rectangle: it orders at once where a general ordering of the matrix
    // searches, and its tree splits into parts of like size, factored side by side.
    RoomDissection dissection = DissectRoom(0, f.xEnd, 1, f.yEnd, [&f](int x, int y) { return f.At(x, y); });
    f.rowOf.resize(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) f.rowOf[static_cast<std::size_t>(dissection.order[static_cast<std::size_t>(k)])] = k;
    std::vector<std::int64_t>().swap(dissection.order);

    // The lower triangle in the factor's order, a column at a time as the factor asks for it: the diagonal (the
    // sum of the cell's weights), then the free neighbours eliminated after the cell, in the order they are.
    std::vector<std::int64_t> unknownOf(static_cast<std::size_t>(n));
    for (std::int64_t u = 0; u < n; ++u) unknownOf[static_cast<std::size_t>(f.rowOf[static_cast<std::size_t>(u)])] = u;
    const LowerColumn A = [&f, &unknownOf](std::int64_t k, std::int64_t* rows, double* values) {
        const auto u = static_cast<std::size_t>(unknownOf[static_cast<std::size_t>(k)]);
        const int x = f.cellX[u];
        const int y = f.cellY[u];
        const FaceWeights w = FaceWeightsOf(x);
        rows[0] = k;
        values[0] = x == 0 ? w.east + 2 * w.northSouth : w.east + w.west + 2 * w.northSouth;
        std::pair<std::int64_t, double> later[4];
        int count = 0;
        for (const Neighbour& nb : kNeighbours) {
            const int nx = x + nb.dx;
            const int ny = y + nb.dy;
            if (!f.Free(nx, ny)) continue;
            const std::int64_t r = f.Row(f.At(nx, ny));
            if (r <= k) continue;
            // The weight of the face between the two cells, as the inner one of them sees it outwards.
            int at = count++;
            for (; at > 0 && later[at - 1].first > r; --at) later[at] = later[at - 1];  // kept in the rows' order
            later[at] = {r, nb.dx < 0 ? -FaceWeightsOf(nx).east : -WeightTowards(w, nb)};
        }
        for (int e = 0; e < count; ++e) {
            rows[e + 1] = later[e].first;
            values[e + 1] = later[e].second;
        }
        return count + 1;
    };
    f.L = std::make_unique<TreeFactor>(std::move(dissection.shape), A, threads, start);
}

FactoredRoom::~FactoredRoom() = default;

bool FactoredRoom::IsFree(int x, int y) const { return factor_->Free(x, y); }

std::int64_t FactoredRoom::Unknowns() const { return static_cast<std::int64_t>(factor_->cellX.size()); }

double FactoredRoom::FactorEntries() const { return factor_->L ? factor_->L->Entries() : 0; }

void FactoredRoom::Solve(ConvergedField& field) const {
    const Factor& f = *factor_;
    const std::size_t n = f.cellX.size();
    if (n == 0) return;
    // The right-hand side: the held neighbours of each free cell, each with its weight.
    std::vector<double> Y(n);
    double* y = Y.data();
    for (std::size_t u = 0; u < n; ++u) {
        const int x = f.cellX[u];
        const int cy = f.cellY[u];
        const FaceWeights w = FaceWeightsOf(x);
        double sum = 0;
        for (const Neighbour& nb : kNeighbours) {
            const int nx = x + nb.dx;
            const int ny = cy + nb.dy;
            if (nx < 0 || f.Free(nx, ny)) continue;
            sum = sum + WeightTowards(w, nb) * field.a(nx, ny);
        }
        y[f.Row(static_cast<std::int64_t>(u))] = sum;
    }
    f.L->Solve(y, 1);
    for (std::size_t u = 0; u < n; ++u) field.a(f.cellX[u], f.cellY[u]) = y[f.Row(static_cast<std::int64_t>(u))];
}

std::vector<double> FactoredRoom::SolveAt(const HeldSets& sets, std::span<const CellAt> at,
                                          const std::function<void(int)>& solved) const {
    const Factor& f = *factor_;
    const std::size_t n = f.cellX.size();
    const std::size_t held = sets.cells.size();
    std::vector<double> result(static_cast<std::size_t>(sets.count) * at.size(), 0.0);
    if (n == 0 || sets.count <= 0) return result;

    // The free cells that the listed held cells pull on, each with the listed cells next to it in the order of
    // its equation's neighbours (as the whole field's solve sums them: the other held cells add nothing).
    struct Pull {
        std::int64_t row;
        int terms;
        double weight[4];
        std::size_t cell[4];
    };
    std::vector<std::int32_t> heldAt(static_cast<std::size_t>(f.xsize) * static_cast<std::size_t>(f.ysize), -1);
    for (std::size_t c = 0; c < held; ++c)
        heldAt[static_cast<std::size_t>(sets.cells[c].x) * static_cast<std::size_t>(f.ysize) +
               static_cast<std::size_t>(sets.cells[c].y)] = static_cast<std::int32_t>(c);
    const auto HeldIndex = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= f.xsize || y >= f.ysize) return std::int32_t{-1};
        return heldAt[static_cast<std::size_t>(x) * static_cast<std::size_t>(f.ysize) + static_cast<std::size_t>(y)];
    };
    std::vector<Pull> pulls;
    for (std::size_t u = 0; u < n; ++u) {
        const int x = f.cellX[u];
        const int y = f.cellY[u];
        const FaceWeights w = FaceWeightsOf(x);
        Pull pull{f.Row(static_cast<std::int64_t>(u)), 0, {}, {}};
        for (const Neighbour& nb : kNeighbours) {
            const int nx = x + nb.dx;
            const int ny = y + nb.dy;
            if (nx < 0 || f.Free(nx, ny)) continue;
            const std::int32_t c = HeldIndex(nx, ny);
            if (c < 0) continue;
            pull.weight[pull.terms] = WeightTowards(w, nb);
            pull.cell[pull.terms++] = static_cast<std::size_t>(c);
        }
        if (pull.terms > 0) pulls.push_back(pull);
    }
    std::vector<std::int32_t>().swap(heldAt);  // its memory given back, as = {} would not
    std::vector<std::int64_t> wantedRow(at.size());
    for (std::size_t a = 0; a < at.size(); ++a) {
        if (!f.Free(at[a].x, at[a].y)) throw RunStopped("a solved potential was asked of a held cell");
        wantedRow[a] = f.Row(f.At(at[a].x, at[a].y));
    }

    // One block at a time, each solved on the factor's threads.
    std::vector<double> Y(n * static_cast<std::size_t>(std::min(kSetsPerBlock, sets.count)));
    for (int first = 0; first < sets.count; first += kSetsPerBlock) {
        const int width = std::min(kSetsPerBlock, sets.count - first);
        double* y = Y.data();
        std::fill(y, y + n * static_cast<std::size_t>(width), 0.0);
        for (int k = 0; k < width; ++k) {
            const double* potential = sets.potential.data() + static_cast<std::size_t>(first + k) * held;
            double* column = y + static_cast<std::size_t>(k) * n;
            for (const Pull& pull : pulls) {
                double sum = 0;
                for (int t = 0; t < pull.terms; ++t) sum = sum + pull.weight[t] * potential[pull.cell[t]];
                column[pull.row] = sum;
            }
        }
        f.L->Solve(y, width);
        for (int k = 0; k < width; ++k) {
            const double* column = y + static_cast<std::size_t>(k) * n;
            double* out = result.data() + static_cast<std::size_t>(first + k) * at.size();
            for (std::size_t a = 0; a < at.size(); ++a) out[a] = column[wantedRow[a]];
        }
        if (solved) solved(first + width);
    }
    return result;
}
