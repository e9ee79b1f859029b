#pragma once

#include "run/options.h"

// tcfreq --answers FILE: the dialogue exactly as a run has it (every check, re-ask, warning and the
// confirmation, a restart on a no, the arrangement and memory checks of a run of this kind), then the accepted
// answers scaled to the grid and the conductors painted, and FILE written (report/answers_file.h). No relaxation
// and no result files; no final wait. Returns the exit status: 0, or 1 with the message a run would give.
int AnswersToExitStatus(const ProgramOptions& options);
