#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "grid/converged_field.h"
#include "grid/field_grid.h"

// The five-point equations of a painted room, the same cells and equations as the converged solve's (every cell
// that RelaxedKind lets relax in columns 0 .. FirstNotBelow(Wall) - 1 and rows 1 .. FirstNotBelow(Ceil) - 1 an
// unknown, every other cell held at its potential), in their symmetric form (solver/cell_flux.h): a sparse
// symmetric positive definite matrix over the free cells, assembled and factored once (a supernodal sparse
// Cholesky), then solved for as many sets of held potentials as wanted. Many right-hand sides of one room cost
// one factorisation and a cheap solve each.
class FactoredRoom {
public:
    // Stops the run with std::bad_alloc when the factor cannot be had.
    FactoredRoom(const FieldGrid& grid, float Wall, float Ceil);
    ~FactoredRoom();
    FactoredRoom(const FactoredRoom&) = delete;
    FactoredRoom& operator=(const FactoredRoom&) = delete;

    // Each field (of the room's size) comes in with its held cells at their potentials and leaves with its free
    // cells solved; the fields are solved together, as one block of right-hand sides.
    void Solve(std::span<ConvergedField* const> fields) const;
    void Solve(ConvergedField& field) const;

    std::int64_t Unknowns() const;
    double FactorEntries() const;  // the nonzeros of the Cholesky factor

private:
    struct Factor;
    std::unique_ptr<Factor> factor_;
};
