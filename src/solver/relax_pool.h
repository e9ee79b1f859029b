#pragma once

#include <memory>

#include "core/threads.h"
#include "grid/field_grid.h"
#include "solver/vector_kernels.h"

// Threads that relax batches of sweeps, started once and kept for as long as the pool lives, so that a run's
// passes do not each start and stop threads. A batch leaves exactly what `sweeps` calls of RelaxSweep leave in
// the grid, every bit of it, computed much faster.
//
// A cell's update in sweep k reads its left and lower neighbours from sweep k and its right and upper ones from
// sweep k - 1, and an axis cell is read only by column 1 of its own row. So cell (x, y) can take its k-th update
// at step x + y + 2k (an axis cell at z + 2 + 2k), and the cells of one step are independent: each step is one
// colour of a checkerboard, within the band of cells that have started and not finished their sweeps. For the
// batch the potentials are kept with the even and the odd rows of each column apart, so that one colour of a
// column is contiguous and takes vector instructions. Each thread keeps the same run of columns for the whole
// batch and takes it through blocks of steps (solver/wavefront.h); it waits only for the threads on either side
// of it. The arithmetic is that of RelaxSweep, operation by operation, in double precision with the same rounding
// points. The pool runs with as many of its threads as `start` grants, down to none besides the caller's.
//
// Beyond the grids the pool holds a working copy of the potentials (4 bytes a cell against the grids' 8) and the
// stretches of free cells of each column, kept from batch to batch.
class RelaxPool {
public:
    explicit RelaxPool(unsigned threads, RelaxInstructions instructions = RelaxInstructions::Widest,
                       const ThreadStarter& start = StartSystemThread);
    ~RelaxPool();
    RelaxPool(const RelaxPool&) = delete;
    RelaxPool& operator=(const RelaxPool&) = delete;

    // `sweeps` sweeps of the room's interior and axis, as RelaxSweep(grid, Wall, Ceil) that many times.
    void Relax(FieldGrid& grid, float Wall, float Ceil, int sweeps);

    // How many threads relaxed the latest batch: fewer than asked for in a narrow room, when the machine is busy or
    // when the system granted fewer.
    unsigned LatestThreads() const;

private:
    struct Crew;
    std::unique_ptr<Crew> crew_;
};

// One batch on a pool of its own, for a caller that relaxes only once.
void FastRelaxSweeps(FieldGrid& grid, float Wall, float Ceil, int sweeps, unsigned threads,
                     RelaxInstructions instructions = RelaxInstructions::Widest);

