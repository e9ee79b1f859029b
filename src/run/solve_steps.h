#pragma once

#include <optional>
#include <string>

#include "core/coil_answers.h"
#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "grid/converged_field.h"
#include "modes/coil_modes.h"
#include "report/run_folder.h"
#include "run/run_description.h"
#include "run/run_stages.h"
#include "solver/kernel_choice.h"

// The middle step of each solve: what a run does between its shared opening (the banner, the dialogue, the
// summary's clock, the folder, the room) and its shared ending (the tables, the summary, the final wait).

// What a solve of the room leaves for the ending.
struct SolvedRoom {
    PassState pass;          // the last report, as its pass line gave it
    long long reports = 0;   // the pass lines
    bool firstReport = false;  // its change is against the start's 0.001 pF, not an earlier report: the summary
                               // gives none
    std::optional<ConvergedField> field;  // the solved double field, whose tables the ending writes; none for the
                                          // relaxed solve, whose tables follow its passes in the room's grid
    std::optional<CoilModes> modes;
    std::string circuit;     // the circuit's summary object, empty for none
};

// The passes of sweeps until the capacitance settles, each pass's tables written while the next one relaxes.
SolvedRoom RelaxUntilSettled(Room& room, const CoilCells& cells, RunFolder& folder, RelaxKernel kernel,
                             unsigned cores);

// The equations solved to their end in double precision: a pass line every 1000 sweeps and the final figures as
// the last one.
SolvedRoom SolveToConvergence(const Room& room, const CoilCells& cells, RunFolder& folder, unsigned threads);

// What only the answers show out of range for the modes' circuit, refused before any file is written: the
// builder's figures without the tuning (a wire thicker than the pitch, a primary that does not fit), a streamer
// longer than the room. Nothing for a run without a circuit.
void RefuseCircuitValues(const CoilAnswers& answers, const RunDescription& run);

// The room's five-point equations factored once and solved directly for the painted profile (the lumped figure,
// one pass line) and for the excitations of the winding's nodes; then the capacitance and inductance matrices of
// the nodes and their modes on the console and in modes.txt, and the coil in its circuit where asked. The factor
// and its solves run on up to `threads` threads.
SolvedRoom SolveModes(const RunDescription& run, const Arrangement& agreed, const Room& room, RunFolder& folder,
                      unsigned threads);

// The kit: the builder's figures of the answered coil into the run's file, without a field and without the
// run's files.
void WriteKitFigures(const RunDescription& run, const Arrangement& agreed);

// The answers: the accepted answers scaled to the grid and the conductors painted, into the run's file
// (report/answers_file.h); no solve, no result files.
void WriteAnswers(const RunDescription& run, const Arrangement& agreed);
