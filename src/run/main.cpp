#include <cstdio>

#include "run/driver.h"
#include "run/options.h"

int main(int argc, char** argv) {
    const ProgramOptions options = ParseOptions(argc, argv);
    if (options.action != OptionAction::Run) return AnswerWithoutRunning(options);
    if (options.converged) {
        // Replaced by the converged run once it is built.
        std::fputs("tcfreq: --converged is not built yet\n", stderr);
        return 1;
    }
    return RunToExitStatus(RelaxKernel::Fast);
}
