#include "solver/direct_solve.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/run_stopped.h"
#include "solver/room_dissection.h"
#include "solver/room_equations.h"
#include "solver/tree_factor.h"

struct FactoredRoom::Factor {
    explicit Factor(const FieldGrid& grid, float Wall, float Ceil) : equations(grid, Wall, Ceil) {}
    RoomEquations equations;
    std::unique_ptr<TreeFactor> L;

    // The factor's row of each unknown: the matrix is factored with its rows and columns reordered.
    std::int64_t Row(std::int64_t unknown) const { return rowOf[static_cast<std::size_t>(unknown)]; }
    std::vector<std::int64_t> rowOf;
};

FactoredRoom::FactoredRoom(const FieldGrid& grid, float Wall, float Ceil, unsigned threads,
                           const ThreadStarter& start) {
    factor_ = std::make_unique<Factor>(grid, Wall, Ceil);
    Factor& f = *factor_;
    const RoomEquations& equations = f.equations;
    const std::int64_t n = equations.Unknowns();
    if (n == 0) return;

    // Nested dissection of the room's rectangle: it orders at once where a general ordering of the matrix
    // searches, and its tree splits into parts of like size, factored side by side.
    RoomDissection dissection = DissectRoom(0, equations.XEnd(), 1, equations.YEnd(),
                                            [&equations](int x, int y) { return equations.At(x, y); });
    f.rowOf.resize(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) f.rowOf[static_cast<std::size_t>(dissection.order[static_cast<std::size_t>(k)])] = k;
    std::vector<std::int64_t>& unknownOf = dissection.order;  // the unknown of each of the factor's rows

    // The lower triangle in the factor's order, a column at a time as the factor asks for it: the diagonal, then
    // the free neighbours eliminated after the cell, in the order they are.
    const LowerColumn A = [&f, &unknownOf](std::int64_t k, std::int64_t* rows, double* values) {
        const RoomEquations::Column column = f.equations.ColumnOf(unknownOf[static_cast<std::size_t>(k)]);
        rows[0] = k;
        values[0] = column.diagonal;
        int count = 1;
        for (int e = 0; e < column.neighbours; ++e) {
            const std::int64_t r = f.Row(column.unknown[e]);
            if (r <= k) continue;
            int at = count++;
            for (; at > 1 && rows[at - 1] > r; --at) {  // kept in the rows' order
                rows[at] = rows[at - 1];
                values[at] = values[at - 1];
            }
            rows[at] = r;
            values[at] = column.value[e];
        }
        return count;
    };
    f.L = std::make_unique<TreeFactor>(std::move(dissection.shape), A, threads, start);
}

FactoredRoom::~FactoredRoom() = default;

bool FactoredRoom::IsFree(int x, int y) const { return factor_->equations.Free(x, y); }

std::int64_t FactoredRoom::Unknowns() const { return factor_->equations.Unknowns(); }

double FactoredRoom::FactorEntries() const { return factor_->L ? factor_->L->Entries() : 0; }

void FactoredRoom::Solve(ConvergedField& field) const {
    const Factor& f = *factor_;
    const std::int64_t n = f.equations.Unknowns();
    if (n == 0) return;
    std::vector<double> y(static_cast<std::size_t>(n));
    for (std::int64_t u = 0; u < n; ++u) y[static_cast<std::size_t>(f.Row(u))] = f.equations.HeldSum(u, field);
    f.L->Solve(y.data(), 1);
    for (std::int64_t u = 0; u < n; ++u)
        field.a(f.equations.X(u), f.equations.Y(u)) = y[static_cast<std::size_t>(f.Row(u))];
}

std::vector<double> FactoredRoom::SolveAt(const HeldSets& sets, std::span<const CellAt> at,
                                          const std::function<void(int)>& solved) const {
    const Factor& f = *factor_;
    const std::size_t n = static_cast<std::size_t>(f.equations.Unknowns());
    const std::size_t held = sets.cells.size();
    std::vector<double> result(static_cast<std::size_t>(sets.count) * at.size(), 0.0);
    if (n == 0 || sets.count <= 0) return result;

    std::vector<RoomEquations::Pull> pulls = f.equations.PullsOf(sets.cells);
    for (RoomEquations::Pull& pull : pulls) pull.at = f.Row(pull.at);
    std::vector<std::int64_t> wantedRow(at.size());
    for (std::size_t a = 0; a < at.size(); ++a) {
        if (!f.equations.Free(at[a].x, at[a].y)) throw RunStopped("a solved potential was asked of a held cell");
        wantedRow[a] = f.Row(f.equations.At(at[a].x, at[a].y));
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
            for (const RoomEquations::Pull& pull : pulls) column[pull.at] = pull.Sum(potential);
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
