#include "run/driver.h"
#include "run/options.h"

int main(int argc, char** argv) {
    const ProgramOptions options = ParseOptions(argc, argv);
    if (options.action != OptionAction::Run) return AnswerWithoutRunning(options);
    return RunToExitStatus(options.run);
}
