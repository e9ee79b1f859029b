#pragma once

#include "dialogue/coil_model.h"
#include "run/pass_state.h"

// The stages that every kind of run goes through in the same way, before and around its solve.

void PrintBanner();

// Dialogue cycles until the user confirms an arrangement that can be computed; returns it in grid cells.
CoilModel AgreeOnArrangement(CoilModel& coil);

// The notes on conductors cut by the room's edge, then the three lines before the pass lines.
void AnnounceCalculation(const CoilModel& cells);

// A capacitance that is not a number can never settle: the stop rule would relax forever.
void StopIfNotFinite(const PassState& pass);
