#include "run/driver.h"

// The program relaxing with the literal sweeps: the reference its fast kernel must match in every file.
int main(int, char**) { return RunToExitStatus(RelaxKernel::Literal); }
