#include "run/driver.h"
#include "run/options.h"
#include "solver/dense_blocking.h"

int main(int argc, char** argv) {
    PinDenseBlocking();  // before any thread: the same bits on every machine
    const ProgramOptions options = ParseOptions(argc, argv);
    if (options.action != OptionAction::Run) return AnswerWithoutRunning(options);
    return RunToExitStatus(options.run);
}
