#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/coil_answers.h"
#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "field/breakout.h"
#include "modes/coil_modes.h"
#include "solver/charge.h"

// What a finished run or converged solve found, for tools and people that read it rather than the console.
struct RunSummary {
    std::string version;
    const char* solve = "run";  // "run", "converged" or "modes"
    CoilAnswers answers;
    CoilCells cells;
    int columns = 0;  // the grids' size
    int rows = 0;
    float Lfac = 0;
    long long passes = 0;  // pass lines printed
    long long sweeps = 0;
    PassFigures last;      // as the last pass line printed them
    double seconds = 0;    // the solve's wall time, from the end of the dialogue
    ChargesByKind charges{};  // farads, as ChargesOverTopVoltage gives them
    std::optional<std::vector<TerminalBreakout>> breakout;  // with --breakout
    std::string layout;    // the conductors' and the ring's cells, as LayoutObject writes them; none when empty
    const CoilModes* modes = nullptr;  // with --modes: the coil's own modes
    std::string circuit;   // with --modes and the circuit's options: its JSON object, written last; none when empty
};

// The modes the summary and the console give: the first five (or all, when fewer).
inline constexpr int kModesReported = 5;

// The summary as one JSON object, its keys in a fixed order; numbers that are not finite are written as null.
std::string SummaryJson(const RunSummary& summary);

// Writes the summary into the file at `path`, replaced whole; stops the run (RunStopped) if it cannot.
void WriteSummary(const std::string& path, const RunSummary& summary);
