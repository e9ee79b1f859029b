#pragma once

#include <functional>

#include "core/threads.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"

// Where the solve stands at a report: sweeps so far, and the largest change of a potential in the last sweep.
struct ConvergedProgress {
    int sweeps = 0;
    double largestChange = 0;
};

// Called every `reportEvery` sweeps with the field as it stands; returns true when the caller sees the field as
// settled (its capacitance no longer changes), which ends the solve there.
using ConvergedReport = std::function<bool(const ConvergedProgress&, const ConvergedField&)>;

struct ConvergedSettings {
    unsigned threads = 1;  // at most: the solve runs with those it is granted, down to one, to the same bits
    ThreadStarter startThread = StartSystemThread;
    int reportEvery = 1000;
    // The solve ends once a sweep has changed no potential by more than this part of the top voltage (the largest
    // painted potential, in magnitude), at the next multiple of 10 sweeps (of the report interval's divisor).
    double tolerance = 1e-12;
};

struct ConvergedOutcome {
    ConvergedProgress last;      // the final sweep count and the largest change of that sweep
    bool endedByReport = false;  // the report said settled, at last.sweeps
    double topVoltage = 0;
};

// The five-point equations of the relaxation sweep, solved to their end in double precision: each free interior
// cell equal to the mean of its four neighbours plus (right - left) / 8x, each free axis cell (4 right + below +
// above) / 6, every other cell (kind > 0, the floor, the ceiling, the wall and the cells beyond) held at its
// painted potential. `field` comes in as made from the painted grid and leaves solved.
//
// Red-black successive over-relaxation with Chebyshev acceleration: each half sweep relaxes one colour of the
// checkerboard, whose cells depend only on cells of the other colour, so the columns can be shared out among
// threads and the result does not depend on how many there are. The equations are not symmetric (the 1/r term),
// but multiplying an interior row by 4x and an axis row by 1/8 makes them so (the couplings across columns x and
// x + 1 both become x + 1/2), with positive diagonal: the over-relaxation converges for any factor below 2, and
// the theory of the optimal factor holds. The factor follows the Chebyshev sequence for the Jacobi radius of the
// empty room, 1 - (k_r^2 + k_z^2) / 4 with k_r = 2.405 / Wall (the first zero of J0 at the wall) and
// k_z = pi / Ceil, which bounds that of any room with conductors in it. The stop is looked at every 10 sweeps.
ConvergedOutcome ConvergedSolve(const FieldGrid& grid, float Wall, float Ceil, ConvergedField& field,
                                const ConvergedSettings& settings, const ConvergedReport& report);
