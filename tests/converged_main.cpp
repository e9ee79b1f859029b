#include "run/converged_run.h"
#include "solver/fast_relax.h"

// The converged solve on every core.
int main(int, char**) { return RunConvergedToExitStatus(RelaxThreads()); }
