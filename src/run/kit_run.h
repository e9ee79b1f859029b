#pragma once

#include "run/options.h"

// `tcfreq --kit FILE`: the dialogue as a run has it, then the builder's figures of the answered coil into FILE,
// without a solve and without the run's files. Returns the exit status: 1 for a stop, 2 for a refused value.
int RunKitToExitStatus(const ProgramOptions& options);
