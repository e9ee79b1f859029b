#pragma once

#include <string>

#include "run/run_description.h"

// What the command line asks for. Without arguments the program runs as it always has.
enum class OptionAction { Run, Help, Version, Refuse };

struct ProgramOptions {
    OptionAction action = OptionAction::Run;
    RunDescription run;      // for Run: the solve and what it takes
    std::string refusal;     // for Refuse: why, one line without its end
    std::string refusalFile; // for Refuse: the file of --kit FILE or --answers FILE, which gets the refusal
};

// Reads the arguments after the program's name. Every argument is checked before anything is acted on, so a
// refused one stops the program before it reads any file or writes any but the file a tool named for its
// figures (--kit FILE, --answers FILE), which gets the refusal (report/refusal_file.h); --help wins over --version.
// The solve options choose the solve (--modes before --kit before --answers before --converged, the plain run
// without any); every other option is taken by the solves it has a meaning for and refused beside any other, so
// that what is not refused is honoured.
ProgramOptions ParseOptions(int argc, const char* const* argv);

// For Help, Version and Refuse: prints the help or the version to standard output (exit status 0, or 1 if it
// cannot be written), or the refusal and the usage to standard error (exit status 2), the refusal also into the
// tool's file where one was named.
int AnswerWithoutRunning(const ProgramOptions& options);

// The texts themselves, for the tests.
std::string HelpText();
std::string UsageText();
std::string VersionText();

// The program's version, as --version and the run summary give it.
std::string ProgramVersion();
