#pragma once

#include "run/options.h"
#include "solver/kernel_choice.h"

// The whole run, from the banner to the final prompt; returns the exit status. A run that cannot go on throws
// RunStopped.
int RunCalculator(RelaxKernel kernel = RelaxKernel::Fast, const ProgramOptions& options = {});

// The run with its stops reported: the message on standard error and exit status 1.
int RunToExitStatus(RelaxKernel kernel, const ProgramOptions& options = {});
