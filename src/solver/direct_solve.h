#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "grid/charge_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"
#include "solver/room_solves.h"

// Sets solved together, a block of right-hand sides, solved in place: 8 bytes a free cell and set.
inline constexpr int kSetsPerBlock = 8;

// The five-point equations of a painted room (solver/room_equations.h), a sparse symmetric positive definite matrix
// over the free cells, assembled and factored once (a supernodal sparse Cholesky), then solved for as many sets
// of held potentials as wanted. Many right-hand sides of one room cost one factorisation and a cheap solve each.
// Every failure of the factor's library (its memory above all) stops
// the run: std::bad_alloc for memory, RunStopped otherwise.
class FactoredRoom final : public RoomSolves {
public:
    FactoredRoom(const FieldGrid& grid, float Wall, float Ceil);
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
    double FactorEntries() const;  // the nonzeros of the Cholesky factor

private:
    struct Factor;
    std::unique_ptr<Factor> factor_;
};

// The threads that the factor's library may start of its own (its OpenMP regions): none, so that every thread
// of a run is one the program asked for and can do without.
void KeepTheSolversLibrariesToOneThread();

// The factor's library made the program's: no threads of its own, and its memory from the program's allocator
// (memory running out inside it ends the run as anywhere else). FactoredRoom calls it before it factors.
void TakeTheFactorsLibraryIn();
