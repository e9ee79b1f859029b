#include "run/driver.h"
#include "run/options.h"

// The program relaxing with the literal sweeps: the reference its fast kernel must match in every file.
// It takes the program's options too, so that whole runs compare with any of them.
int main(int argc, char** argv) {
    const ProgramOptions options = ParseOptions(argc, argv);
    if (options.action != OptionAction::Run) return AnswerWithoutRunning(options);
    return RunToExitStatus(options.run, RelaxKernel::Literal);
}
