#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/threads.h"
#include "grid/charge_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"
#include "solver/room_solves.h"

// Sets solved together, a block of right-hand sides, solved in place: 8 bytes a free cell and set.
inline constexpr int kSetsPerBlock = 8;

// The five-point equations of a painted room (solver/room_equations.h), a sparse symmetric positive definite matrix
// over the free cells, ordered by nested dissection of the room (solver/room_dissection.h), assembled and factored
// once (a supernodal sparse Cholesky on the dissection's tree, solver/tree_factor.h), then solved for as many sets
// of held potentials as wanted. Many right-hand sides of one room cost one factorisation and a cheap solve each.
// Memory running out throws std::bad_alloc; the factor and every solve are the same to the bit whatever the
// threads.
class FactoredRoom final : public RoomSolves {
public:
    // Factored and solved on up to `threads` threads (the caller's among them) that `start` grants.
    FactoredRoom(const FieldGrid& grid, float Wall, float Ceil, unsigned threads = 1,
                 const ThreadStarter& start = StartSystemThread);
    ~FactoredRoom();
    FactoredRoom(const FactoredRoom&) = delete;
    FactoredRoom& operator=(const FactoredRoom&) = delete;

    // The field (of the room's size) comes in with its held cells at their potentials and leaves with its free
    // cells solved.
    void Solve(ConvergedField& field) const;

    // Each set solved, and its potentials at the free cells `at` returned: set j's at j * at.size() + a. The
    // sets go in blocks of kSetsPerBlock; `solved` (if any) is told after each block the sets solved so far.
    std::vector<double> SolveAt(const HeldSets& sets, std::span<const CellAt> at,
                                const std::function<void(int solved)>& solved = {}) const override;

    bool IsFree(int x, int y) const override;
    std::int64_t Unknowns() const;
    double FactorEntries() const;  // the values of the Cholesky factor's supernodal blocks

private:
    struct Factor;
    std::unique_ptr<Factor> factor_;
};
