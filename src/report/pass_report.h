#pragma once

#include "core/pass_state.h"
#include "report/run_folder.h"

// The labels above the pass lines, on the console and at the end of the header of output.txt.
inline constexpr const char* kPassColumnLabels = " Pass     Ccalc (pF)          Change            Fcalc (Hz)\n";

// The stress line left by the previous pass, then the pass line, on the console and appended to output.txt.
// Stops the run when output.txt refuses the line.
void ReportPass(RunFolder& folder, const PassState& pass);

// The pass line itself: sweeps, capacitance in picofarads, change in percent, frequency in hertz.
int FormatPassLine(const PassState& pass, char* line, int size);
