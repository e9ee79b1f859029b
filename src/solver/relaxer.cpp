/*
 * Settles the kernel at construction, so that later batches share one pool and its threads.
 */
#include "solver/relaxer.h"

#include "solver/relax.h"

Relaxer::Relaxer(RelaxKernel kernel) {
    if (kernel == RelaxKernel::Fast) pool_ = std::make_unique<RelaxPool>(RelaxThreads());
}

void Relaxer::Relax(FieldGrid& grid, float Wall, float Ceil, int sweeps) {
    if (pool_) {
        pool_->Relax(grid, Wall, Ceil, sweeps);
        return;
    }
    // Without a pool the sweeps run on the caller's thread.
    RelaxSweeps(grid, Wall, Ceil, sweeps);
}
