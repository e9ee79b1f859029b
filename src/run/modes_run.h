#pragma once

#include "run/options.h"

// The coil's own modes (--modes): the dialogue, header, painting and result files of a converged run, the room's
// five-point equations factored once and solved directly for the painted profile (the lumped figure, one pass
// line) and for the excitations of the winding's nodes; then the capacitance and inductance matrices of the nodes,
// their modes on the console, in modes.txt and in the summary. Returns the exit status; a run that cannot go on
// throws RunStopped.
int RunModes(unsigned threads, const ProgramOptions& options);

// The same with its stops reported: the message on standard error and exit status 1.
int RunModesToExitStatus(unsigned threads, const ProgramOptions& options);
