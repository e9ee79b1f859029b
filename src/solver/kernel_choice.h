#pragma once

#include <memory>

#include "core/threads.h"
#include "grid/field_grid.h"
#include "solver/relax_pool.h"

// How a run relaxes the field: the fast kernel on every processor, or the literal sweeps, the reference that the
// fast kernel is checked against. Both leave the same grid, bit for bit.
enum class RelaxKernel { Fast, Literal };

// The relaxation of one run, made before its first pass: for the fast kernel its threads start here and stay until
// the run ends.
class Relaxer {
public:
    explicit Relaxer(RelaxKernel kernel, unsigned threads = UsableCores());

    // `sweeps` sweeps of the room, as RelaxSweep(grid, Wall, Ceil) that many times.
    void Relax(FieldGrid& grid, float Wall, float Ceil, int sweeps);

private:
    std::unique_ptr<RelaxPool> pool_;  // none for the literal sweeps
};
