#pragma once

// How the pass loop relaxes the field: the fast kernel on every core, or the literal sweeps, the reference that
// the fast kernel is checked against. Both leave the same grid, bit for bit.
enum class RelaxKernel { Fast, Literal };

// The whole run, from the banner to the final prompt; returns the exit status. A run that cannot go on throws
// RunStopped.
int RunCalculator(RelaxKernel kernel = RelaxKernel::Fast);

// The run with its stops reported: the message on standard error and exit status 1.
int RunToExitStatus(RelaxKernel kernel);
