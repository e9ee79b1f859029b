#pragma once

#include "core/pass_state.h"

// A pass whose capacitance is not finite, or whose change is not a number, can never settle: the stop rule would
// relax forever. Stops the run, after the pass is reported.
void StopIfNotFinite(const PassState& pass);

// The pass a run ends with must give a capacitance above 0: a settled 0 or below is no answer, and a run that ends
// with it stops with a message rather than exit 0.
void StopIfNoCapacitance(const PassState& pass);
