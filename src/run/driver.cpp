#include "run/driver.h"

#include <cmath>

#include "core/threads.h"
#include "field/breakout.h"
#include "report/grid_dumps.h"
#include "report/row_formatters.h"
#include "run/final_wait.h"
#include "run/run_stages.h"
#include "run/solve_steps.h"
#include "solver/charge.h"

namespace {

// The solve of the room the run is: its middle step.
SolvedRoom SolveRoom(const RunDescription& run, const Arrangement& agreed, Room& room, RunFolder& folder,
                     RelaxKernel kernel, unsigned cores) {
    switch (run.solve) {
    case Solve::Converged:
        return SolveToConvergence(room, agreed.cells, folder, cores);
    case Solve::Modes:
        return SolveModes(run, agreed, room, folder, cores);
    case Solve::Relaxed:
    default:
        return RelaxUntilSettled(room, agreed.cells, folder, kernel, cores);
    }
}

// The run's ending: the tables of a solved double field (the tables are written once, from it: the fields in
// between mean little and would cost more than the solve on fine grids), the run's answer checked, the
// terminals' surface fields where asked, and the summary.
void EndSolve(const RunDescription& run, const Arrangement& agreed, const Room& room, RunFolder& folder,
              const SolvedRoom& solved, const SolveSummary& summary, unsigned cores) {
    const CoilCells& cells = agreed.cells;
    std::optional<RowFormatters> formatters;
    if (solved.field)
        DumpPassTables(folder.Tables(), *solved.field, cells, formatters.emplace(cores > 1 ? cores - 1 : 0));
    StopIfNoCapacitance(solved.pass);
    std::optional<std::vector<TerminalBreakout>> breakout;
    if (run.breakout) {
        breakout = Breakout(room.grid, *solved.field, cells);
        DumpFieldMagnitude(*solved.field, cells, *formatters);
    }
    if (!summary.Wanted()) return;
    PassState last = solved.pass;
    if (solved.firstReport) last.Erp = NAN;
    const ChargesByKind charges = solved.field ? ChargesOverTopVoltage(*solved.field, room.charged, cells)
                                               : ChargesOverTopVoltage(room.grid, room.charged, cells);
    summary.Write(agreed, room, last, solved.reports, charges, breakout, solved.modes ? &*solved.modes : nullptr,
                  solved.circuit);
}

}  // namespace

// Every run: the folder taken, the banner, the dialogue with the checks of its solve; the kit and the answers then
// write their one file; a solve of the room starts the summary's clock, writes the header and paints the room,
// solves it by its own middle step and ends alike, with the tables, the summary and the final wait.
int RunCalculator(const RunDescription& run, RelaxKernel kernel) {
    const FolderTakenForTheRun taken(run);  // a run with tables only
    PrintBanner();
    const Arrangement agreed = AgreeOnArrangement(run);
    if (run.solve == Solve::Kit) {
        WriteKitFigures(run, agreed);
        return 0;
    }
    if (run.solve == Solve::Answers) {
        WriteAnswers(run, agreed);
        return 0;
    }
    const SolveSummary summary(run.file, SolveName(run.solve));
    RefuseCircuitValues(agreed.answers, run);
    RunFolder folder;
    Room room = BuildRoom(agreed, folder);  // writes the header of output.txt
    DumpCellKinds(folder, room.grid, agreed.cells);
    const unsigned cores = UsableCores();
    const SolvedRoom solved = SolveRoom(run, agreed, room, folder, kernel, cores);
    EndSolve(run, agreed, room, folder, solved, summary, cores);
    WaitForKey(run.wait);
    return 0;
}

int RunToExitStatus(const RunDescription& run, RelaxKernel kernel) {
    return ExitStatusOf([&run, kernel] { return RunCalculator(run, kernel); }, run.file);
}
