#include "run/answers_run.h"
#include "run/converged_run.h"
#include "run/driver.h"
#include "run/kit_run.h"
#include "run/modes_run.h"
#include "run/options.h"
#include "core/threads.h"

int main(int argc, char** argv) {
    const ProgramOptions options = ParseOptions(argc, argv);
    if (options.action != OptionAction::Run) return AnswerWithoutRunning(options);
    if (!options.kit.empty()) return RunKitToExitStatus(options);
    if (!options.answers.empty()) return AnswersToExitStatus(options);
    if (options.modes) return RunModesToExitStatus(UsableCores(), options);
    if (options.converged) return RunConvergedToExitStatus(UsableCores(), options);
    return RunToExitStatus(RelaxKernel::Fast, options);
}
