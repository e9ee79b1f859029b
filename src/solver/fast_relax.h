#pragma once

#include "grid/field_grid.h"

// Which instructions relax the cells: the widest vectors the processor has, or plain scalar code (what a
// processor without them runs; tests use it to check that path on any machine).
enum class RelaxInstructions { Widest, Scalar };

// Exactly what `sweeps` calls of RelaxSweep leave in the grid, every bit of it, computed much faster.
//
// A cell's update in sweep k reads its left and lower neighbours from sweep k and its right and upper ones from
// sweep k - 1, and an axis cell is read only by column 1 of its own row. So cell (x, y) can take its k-th update
// at step x + y + 2k (an axis cell at z + 2 + 2k), and the cells of one step are independent: each step is one
// colour of a checkerboard, within the band of cells that have started and not finished their sweeps. For the
// batch the potentials are kept with the even and the odd rows of each column apart, so that one colour of a
// column is contiguous and takes vector instructions. The steps go in short blocks shared out among `threads`
// threads (at least one; fewer when the room is too narrow to give each a dozen columns). The arithmetic is that
// of RelaxSweep, operation by operation, in double precision with the same rounding points and a true division
// by 8x.
void FastRelaxSweeps(FieldGrid& grid, float Wall, float Ceil, int sweeps, unsigned threads,
                     RelaxInstructions instructions = RelaxInstructions::Widest);

// One thread for each core the machine reports, and one when it reports none.
unsigned RelaxThreads();
