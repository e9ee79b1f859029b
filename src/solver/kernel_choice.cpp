/*
 * Sends each batch to the pool if the constructor made one, otherwise to the literal sweeps.
 */
#include "solver/kernel_choice.h"

#include "core/threads.h"
#include "solver/literal_sweep.h"

Relaxer::Relaxer(RelaxKernel kernel, unsigned threads) {
    // The literal kernel leaves pool_ null and ignores `threads`.
    if (kernel == RelaxKernel::Fast) pool_ = std::make_unique<RelaxPool>(threads);
}

void Relaxer::Relax(FieldGrid& grid, float Wall, float Ceil, int sweeps) {
    if (pool_) {
        pool_->Relax(grid, Wall, Ceil, sweeps);
        return;
    }
    RelaxSweeps(grid, Wall, Ceil, sweeps);
}
