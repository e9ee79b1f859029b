#pragma once

#include <functional>

#include "core/coil_answers.h"
#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "report/run_folder.h"

// The stages that every kind of run goes through in the same way, before and around its solve.

void PrintBanner();

struct Arrangement {
    CoilAnswers answers;  // as the user gave them, for the header
    CoilCells cells;      // in grid cells, for everything after it
};

// Dialogue cycles until the user confirms an arrangement that can be computed. A cycle starts from the answers of
// the one before, so an empty line keeps an answer as it was given.
Arrangement AgreeOnArrangement();

// The room of the agreed arrangement, ready to relax: the header of output.txt written, the conductors painted
// (their cut ones named on the console, then the lines that announce the calculation), the Gauss contour marked.
struct Room {
    FieldGrid grid;
    float Lfac = 0;
};
Room BuildRoom(const Arrangement& agreed, RunFolder& folder);

// A capacitance that is not a number can never settle: the stop rule would relax forever.
void StopIfNotFinite(const PassState& pass);

// Runs a whole run and returns its exit status; a run that cannot go on has its message printed on standard error
// and ends with status 1. An interrupt ends it as before, leaving no temporary file.
int ExitStatusOf(const std::function<int()>& run);
