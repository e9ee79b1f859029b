#pragma once

#include <string>

#include "circuit/circuit_request.h"
#include "grid/run_memory.h"
#include "magnetics/coil_kit.h"

// Which solve a run makes. Every run asks the same questions; they differ in what follows the confirmation.
enum class Solve {
    Relaxed,    // the passes of sweeps until the capacitance settles: the program without options
    Converged,  // --converged: the same equations solved to their end in double precision
    Modes,      // --modes: the room solved directly, then the coil's own modes
    Kit,        // --kit FILE: the builder's figures from the answered lengths, no field at all
    Answers,    // --answers FILE: the dialogue and its checks, the answers file, no solve
};

// What a solve needs around it.
struct SolveNeeds {
    bool grid;     // the room painted on a grid of cells, whose memory the dialogue checks first: the kit, from the
                   // answered lengths alone, needs none, and a grid size no machine could hold is no reason to
                   // refuse it
    bool summary;  // it reaches figures that --summary FILE can sum up
    bool tables;   // the folder's result files (output.txt's header and passes, diag.xls, the tables), the folder
                   // held for the run, and the final wait
};

constexpr SolveNeeds NeedsOf(Solve solve) {
    switch (solve) {
    case Solve::Relaxed:
    case Solve::Converged:
    case Solve::Modes:
        return {true, true, true};
    case Solve::Kit:
        return {false, false, false};
    case Solve::Answers:
        return {true, false, false};
    }
    return {};
}

// A run as the command line describes it: its solve and what that solve takes. Options that have no meaning for
// the solve are refused by the command line (run/options.h), so a description holds nothing a run would ignore.
struct RunDescription {
    Solve solve = Solve::Relaxed;
    // The JSON file of the run's figures: the summary (empty for none) of a solve with one, the kit's FILE, the
    // answers' FILE. A run that stops writes its refusal there instead (report/refusal_file.h).
    std::string file;
    bool wait = true;               // the final wait of a solve with tables; false with --no-wait
    Solve checkedAs = Solve::Relaxed;  // the answers: the dialogue's checks are those of this solve (--converged)
    int segments = kDefaultModesSegments;  // the modes: --segments K
    bool breakout = false;          // the converged solve: the terminals' surface fields in its summary
    KitRequest request;             // the kit and the modes: --secondary-turns, --primary-turns, ...
    CircuitRequest circuit;         // the modes: the coil in its circuit

    SolveNeeds needs() const { return NeedsOf(solve); }
};

// The solve's name in the summary.
constexpr const char* SolveName(Solve solve) {
    switch (solve) {
    case Solve::Relaxed: return "run";
    case Solve::Converged: return "converged";
    case Solve::Modes: return "modes";
    case Solve::Kit: return "kit";
    case Solve::Answers: return "answers";
    }
    return "";
}
