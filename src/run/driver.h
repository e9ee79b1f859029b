#pragma once

#include "run/run_description.h"
#include "solver/kernel_choice.h"

// The whole run the description asks for, from the banner to the final prompt; returns the exit status. A run
// that cannot go on throws RunStopped. The relaxed solve relaxes with `kernel`.
int RunCalculator(const RunDescription& run = {}, RelaxKernel kernel = RelaxKernel::Fast);

// The run with its stops reported: the message on standard error (and the refusal in the run's file, where it
// names one) and exit status 1, or 2 for a value refused.
int RunToExitStatus(const RunDescription& run = {}, RelaxKernel kernel = RelaxKernel::Fast);
