#include "run/driver.h"

int main(int, char**) { return RunToExitStatus(RelaxKernel::Fast); }
