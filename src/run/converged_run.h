#pragma once

#include "run/options.h"

// The run with the five-point equations solved to their end in double precision: the same dialogue, header,
// painting, contour and formulas as a run, a pass line every 1000 sweeps and the final figures as the last one,
// the result files from the double field. Returns the exit status; a run that cannot go on throws RunStopped.
int RunConverged(unsigned threads, const ProgramOptions& options = {});

// The same with its stops reported: the message on standard error and exit status 1.
int RunConvergedToExitStatus(unsigned threads, const ProgramOptions& options = {});
