#pragma once

#include <functional>
#include <span>
#include <vector>

#include "grid/charge_cells.h"

// Sets of potentials on some of the held cells, every other held cell at 0: set j (0 .. count - 1) holds
// cells[c] at potential[j * cells.size() + c].
struct HeldSets {
    std::span<const CellAt> cells;
    std::span<const double> potential;
    int count = 0;
};

// A room's equations made ready to be solved for many sets of held potentials (the modes' excitations), by
// whichever method: what the capacitance matrix asks of a solver.
class RoomSolves {
public:
    virtual ~RoomSolves() = default;

    virtual bool IsFree(int x, int y) const = 0;

    // Each set solved, and its potentials at the free cells `at` returned: set j's at j * at.size() + a.
    // `solved` (if any) is told now and then the sets solved so far.
    virtual std::vector<double> SolveAt(const HeldSets& sets, std::span<const CellAt> at,
                                        const std::function<void(int solved)>& solved = {}) const = 0;
};
