/*
 * Relaxes one batch with either kernel; the fast one sets up and ends a pool within each call.
 */
#include "solver/relax_kernel.h"

#include "solver/fast_relax.h"
#include "solver/relax.h"

void RelaxWith(RelaxKernel kernel, FieldGrid& grid, float Wall, float Ceil, int sweeps) {
    if (kernel == RelaxKernel::Literal) {
        RelaxSweeps(grid, Wall, Ceil, sweeps);
    } else {
        FastRelaxSweeps(grid, Wall, Ceil, sweeps, RelaxThreads());
    }
}
