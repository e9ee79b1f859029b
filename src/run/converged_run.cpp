#include "run/converged_run.h"

#include <cmath>
#include <new>
#include <string>

#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "core/run_stopped.h"
#include "field/breakout.h"
#include "field/stress.h"
#include "grid/converged_field.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/run_folder.h"
#include "run/final_wait.h"
#include "run/run_stages.h"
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

int RunConverged(unsigned threads, const ProgramOptions& options) {
    const FolderTakenForTheRun taken(options);
    PrintBanner();
    const Arrangement agreed = AgreeOnArrangement(RunKind::Converged);
    const SolveSummary summary(options.summary, "converged");
    const CoilCells& cells = agreed.cells;
    RunFolder folder;
    const Room room = BuildRoom(agreed, folder);  // writes the header of output.txt
    DumpCellKinds(folder, room.grid, cells);

    PassState pass;
    long long reports = 0;
    ChargeSettling settling;
    ConvergedField field = AllocateField(room.grid);
    ConvergedSettings settings;
    settings.threads = threads;
    const ConvergedReport report = [&](const ConvergedProgress& progress, const ConvergedField& now) {
        const double Qt = ReportFigures(folder, now, room, cells, progress.sweeps, pass);
        ++reports;
        // The stress line before the next pass line shows this report's largest stress, as in a run.
        pass.StressMax = LargestStress(now, cells);
        return settling.Settled(Qt);
    };
    const ConvergedOutcome outcome = ConvergedSolve(room.grid, cells.Wall, cells.Ceil, field, settings, report);
    if (!outcome.endedByReport) {
        ReportFigures(folder, field, room, cells, outcome.last.sweeps, pass);
        ++reports;
    }
    // The tables once, from the solved doubles: the fields in between mean little and would cost more than the
    // solve on fine grids.
    RowFormatters formatters(threads > 1 ? threads - 1 : 0);
    DumpPassTables(folder.Tables(), field, cells, formatters);
    StopIfNoCapacitance(pass);
    std::optional<std::vector<TerminalBreakout>> breakout;
    if (options.breakout) {
        breakout = Breakout(room.grid, field, cells);
        DumpFieldMagnitude(field, cells, formatters);
    }
    if (summary.Wanted()) {
        // A solve of one report has no earlier report to change from: its Err% is against the start's 0.001 pF.
        PassState last = pass;
        if (reports == 1) last.Erp = NAN;
        summary.Write(agreed, room, last, reports, ChargesOverTopVoltage(field, room.charged, cells), breakout);
    }
    WaitForKey(options.wait);
    return 0;
}

int RunConvergedToExitStatus(unsigned threads, const ProgramOptions& options) {
    return ExitStatusOf([threads, &options] { return RunConverged(threads, options); }, options.summary);
}
