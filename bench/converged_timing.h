#pragma once

#include <chrono>

#include "worked_example.h"
#include "core/threads.h"
#include "grid/converged_field.h"
#include "solver/charge.h"
#include "solver/charge_settling.h"
#include "solver/converged_solve.h"

// The converged solve of the painted room as --converged makes it, on all usable cores from the painted room to
// its stop (the coil's charge settled), in seconds: what the modes' solves are weighed against.
inline double ConvergedSolveSeconds(const PassRoom& room) {
    const auto start = std::chrono::steady_clock::now();
    ConvergedField field(room.grid);
    ConvergedSettings settings;
    settings.threads = UsableCores();
    ChargeSettling settling;
    ConvergedSolve(room.grid, room.cells.Wall, room.cells.Ceil, field, settings,
                   [&](const ConvergedProgress&, const ConvergedField& now) {
                       return settling.Settled(CoilCharge(now, room.charged, room.cells));
                   });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
