#include "run/converged_run.h"
#include "run/driver.h"
#include "run/options.h"
#include "solver/fast_relax.h"

int main(int argc, char** argv) {
    const ProgramOptions options = ParseOptions(argc, argv);
    if (options.action != OptionAction::Run) return AnswerWithoutRunning(options);
    if (options.converged) return RunConvergedToExitStatus(RelaxThreads(), options);
    return RunToExitStatus(RelaxKernel::Fast, options);
}
