#include "run/solve_steps.h"

#include <new>
#include <string>

#include "core/run_stopped.h"
#include "field/stress.h"
#include "report/pass_report.h"
#include "solver/charge.h"
#include "solver/charge_settling.h"
#include "solver/converged_solve.h"

namespace {

// The pass line of a report: the figures of the field as it stands, measured against the previous report.
double ReportFigures(RunFolder& folder, const ConvergedField& field, const Room& room, const CoilCells& cells,
                     int sweeps, PassState& pass) {
    pass.count = sweeps;
    const double Qt = CoilCharge(field, room.charged, cells);
    pass.Take(PassResults(Qt, cells, room.Lfac, pass.Cap1));
    ReportPass(folder, pass);
    pass.Cap1 = pass.Cap;
    StopIfNotFinite(pass);
    return Qt;
}

ConvergedField AllocateField(const FieldGrid& grid) {
    try {
        return ConvergedField(grid);
    } catch (const std::bad_alloc&) {
        throw RunStopped("the double field of " + std::to_string(grid.xsize) + " by " + std::to_string(grid.ysize) +
                         " cells for the converged solve could not be allocated: choose a smaller grid size");
    }
}

}  // namespace

SolvedRoom SolveToConvergence(const Room& room, const CoilCells& cells, RunFolder& folder, unsigned threads) {
    SolvedRoom solved;
    PassState& pass = solved.pass;
    ChargeSettling settling;
    ConvergedField& field = solved.field.emplace(AllocateField(room.grid));
    ConvergedSettings settings;
    settings.threads = threads;
    const ConvergedReport report = [&](const ConvergedProgress& progress, const ConvergedField& now) {
        const double Qt = ReportFigures(folder, now, room, cells, progress.sweeps, pass);
        ++solved.reports;
        // The stress line before the next pass line shows this report's largest stress, as in a run.
        pass.StressMax = LargestStress(now, cells);
        return settling.Settled(Qt);
    };
    const ConvergedOutcome outcome = ConvergedSolve(room.grid, cells.Wall, cells.Ceil, field, settings, report);
    if (!outcome.endedByReport) {
        ReportFigures(folder, field, room, cells, outcome.last.sweeps, pass);
        ++solved.reports;
    }
    solved.firstReport = solved.reports == 1;
    return solved;
}
