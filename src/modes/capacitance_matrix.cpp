#include "modes/capacitance_matrix.h"

#include <numbers>
#include <unordered_map>

#include "core/constants.h"
#include "core/units.h"
#include "solver/cell_flux.h"

double CellMetres(const CoilCells& coil) { return FieldMetresPerCell(coil); }

namespace {

// Where a neighbour of a coil cell takes its potential from in each excitation: another coil cell (its hat),
// a free cell (the solve), or neither (a held cell at 0).
struct Source {
    enum Kind { Earthed, Coil, Solved } kind = Earthed;
    std::size_t index = 0;
};

// A coil cell and its four neighbours as CellFlux reads them, in one excitation.
struct CellAndNeighbours {
    int x;
    int y;
    double u;
    double east;
    double west;
    double north;
    double south;
    double a(int cx, int cy) const {
        return cx > x ? east : cx < x ? west : cy > y ? north : cy < y ? south : u;
    }
};

std::uint64_t Key(int x, int y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

}  // namespace

std::vector<double> CapacitanceMatrix(const RoomSolves& room, const FieldGrid&, const CoilCells& coil,
                                      const Excitations& e,
                                      const std::function<void(int)>& solved) {
    const int K = e.segments;
    const std::size_t n = e.cells.size();
    const int Wall = static_cast<int>(coil.Wall);
    const int Ceil = static_cast<int>(coil.Ceil);
    const double twoPiEps0h = 2 * std::numbers::pi * kEpsilon0 * CellMetres(coil);

    // Each coil cell's neighbours inside the room: east, west, north, south, as CellFlux takes them. The free
    // ones are the only potentials the solves need to give back.
    std::unordered_map<std::uint64_t, std::size_t> coilAt;
    for (std::size_t c = 0; c < n; ++c) coilAt.emplace(Key(e.cells[c].x, e.cells[c].y), c);
    std::unordered_map<std::uint64_t, std::size_t> rimAt;
    std::vector<CellAt> rim;
    std::vector<Source> sources(4 * n);
    for (std::size_t c = 0; c < n; ++c) {
        const int x = e.cells[c].x;
        const int y = e.cells[c].y;
        const CellAt around[4] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        const bool inside[4] = {x + 1 <= Wall, x - 1 >= 0, y + 1 <= Ceil, y - 1 >= 0};
        for (int s = 0; s < 4; ++s) {
            if (!inside[s]) continue;
            Source& source = sources[4 * c + static_cast<std::size_t>(s)];
            const CellAt& cell = around[s];
            if (const auto other = coilAt.find(Key(cell.x, cell.y)); other != coilAt.end()) {
                source = {Source::Coil, other->second};
            } else if (room.IsFree(cell.x, cell.y)) {
                const auto [place, added] = rimAt.emplace(Key(cell.x, cell.y), rim.size());
                if (added) rim.push_back(cell);
                source = {Source::Solved, place->second};
            }
        }
    }
    const std::vector<double> rimPotentials = room.SolveAt({e.cells, e.potential, K}, rim, solved);

    std::vector<double> C(static_cast<std::size_t>(K) * static_cast<std::size_t>(K), 0.0);
    std::vector<double> r(n);
    for (int j = 1; j <= K; ++j) {
        const double* rimPotential = rimPotentials.data() + static_cast<std::size_t>(j - 1) * rim.size();
        const auto PotentialOf = [&](const Source& s) {
            return s.kind == Source::Coil ? e.At(j, s.index) : s.kind == Source::Solved ? rimPotential[s.index] : 0.0;
        };
        for (std::size_t c = 0; c < n; ++c) {
            const Source* s = &sources[4 * c];
            const CellAndNeighbours cell{e.cells[c].x,   e.cells[c].y,   e.At(j, c),     PotentialOf(s[0]),
                                         PotentialOf(s[1]), PotentialOf(s[2]), PotentialOf(s[3])};
            r[c] = CellFlux(cell, cell.x, cell.y, Wall, Ceil);
        }
        for (int i = 1; i <= K; ++i) {
            double sum = 0;
            for (std::size_t c = 0; c < n; ++c) sum = sum + e.At(i, c) * r[c];
            C[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(K) + static_cast<std::size_t>(j - 1)] =
                twoPiEps0h * sum;
        }
    }
    return C;
}
