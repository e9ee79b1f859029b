#pragma once

// What a run holds in memory at its peak, figured from the room's size before anything is allocated, so that an
// arrangement the machine cannot hold is refused with the dialogue's other refusals instead of being killed later.

enum class RunKind {
    Relaxed,    // the passes of sweeps, each pass's tables written while the next one relaxes
    Converged,  // the double-precision solve run to its end (--converged)
    Modes,      // the room solved directly, for the painted profile and the modes' excitations (--modes)
};

// Bytes a cell of the grids (xsize by ysize, the spare cells included) costs each kind of run besides the grids
// themselves (FieldGridBytes, 8), and bytes a column of them, which count in a room only a few cells high:
// - relaxed: the fast kernel's own copy of the potentials, laid out by checkerboard colour (4 a cell), each half
//   column rounded up to 16 cells, with the column's stretches of free cells, its reciprocal and its share of work;
// - converged: the double potentials (8 a cell, three more a column) with the solve's bookkeeping of each column,
//   and 8 an inner cell more, a margin for the tables at the end (their stress is worked out row by row).
inline constexpr double kFastKernelBytesPerCell = 4;
inline constexpr double kFastKernelBytesPerColumn = 4 * 32 + 192;
inline constexpr double kConvergedBytesPerCell = 8;
inline constexpr double kConvergedBytesPerColumn = 8 * 3 + 104;
inline constexpr double kConvergedStressBytesPerInnerCell = 8;

// The modes: the converged run's double field and tables, and besides them the direct solver (a free cell's
// number, its place, its row in the factor, the dissection's order and the factor's rows, counted as
// 8 + 8 + 56 + 48 + 8), the held cells' lookup (4 a cell) and one block of excitations solved in place (8 bytes a
// free cell each). The Cholesky factor grows a little faster than the cells: the worked example's holds 57, 61, 65
// and 69 values a free cell at grid sizes 700, 1000, 1400 and 2000, and factoring it adds the fronts' updates.
// Counted as 4.5 log2(cells) 8-byte values a cell, which keeps the whole figure 20 to 30 % above the peaks
// measured at grid sizes 1000, 2000 and 4789 (docs/performance.md).
inline constexpr double kModesBytesPerCell = 8 + 8 + 56 + 48 + 8 + 4 + 8 * 8;
inline constexpr double kModesFactorEntriesPerCellAndLog = 4.5;
// And for K segments: each excitation's potential on the coil's cells and its solved potential beside them
// (16 bytes a coil cell; the coil's cells, outlines in the half plane, counted as 4 a row and a column of the
// room), and the dense K by K matrices of the modes (the capacitance, the inductance, their copies for LAPACK,
// the voltages: ten of them).
inline constexpr double kModesCoilCellsPerSide = 4;
inline constexpr double kModesDenseMatrices = 10;
inline constexpr int kDefaultModesSegments = 40;

// The background table writer of a relaxed run (report/pass_tables, report/row_formatters): its copy of a pass's
// potentials (4 bytes a cell), and 4 an inner cell more, a margin (the stress is worked out row by row as the
// rows are formatted, and is not kept). Both kinds of run format their tables
// the same way, in blocks of 8 rows: each of up to 16 threads holds one in hand, two wait for the file for each
// thread, and one is being written. A value takes 9 to 12 characters with its tab; it is counted at 32 bytes for
// the strings' spare capacity and what the allocator keeps of the table written before (a room of 100,000 by 10
// cells, whose tables are a few rows of 200,001 values, peaks at 110 MB, 53 MB of it text).
inline constexpr double kTableWriterBytesPerCell = 4;
inline constexpr double kTableWriterBytesPerInnerCell = 4;
inline constexpr double kTableRowsInFlight = (16 + 2 * 16 + 1) * 8;
inline constexpr double kTableBytesPerValue = 32;

// The program itself, its libraries, the stacks its threads touch and the allocator's spare pools: measured at
// 3.5 MB before a run and some 8 MB more during one, whatever its size.
inline constexpr double kRunFixedBytes = 16e6;

// Peak bytes of a run of this kind for a room of Wall by Ceil whole cells (a modes run of `segments` segments).
double RunMemoryBytes(float Wall, float Ceil, RunKind kind, int segments = kDefaultModesSegments);
