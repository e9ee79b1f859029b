#include "run/driver.h"

#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "grid/field_grid.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/result_files.h"
#include "report/time_to_go_line.h"
#include "run/final_wait.h"
#include "run/run_stages.h"
#include "solver/charge.h"
#include "solver/relaxer.h"
#include "solver/stress.h"

namespace {

// The tables of the pass; returns the largest stress, which the next pass line shows.
float WritePassTables(ResultFiles& files, const FieldGrid& grid, const CoilCells& cells) {
    DumpPotentials(files, grid, cells);
    const StressField stress = ComputeStress(grid, cells);
    DumpStress(files, stress);
    return stress.StressMax;
}

}  // namespace

int RunCalculator(RelaxKernel kernel) {
    PrintBanner();
    const Arrangement agreed = AgreeOnArrangement();
    const CoilCells& cells = agreed.cells;
    Room room = BuildRoom(agreed);  // writes the header of output.txt
    FieldGrid& grid = room.grid;
    ResultFiles files;
    DumpCellKinds(files, grid, cells);
    Relaxer relaxer(kernel);  // the fast kernel's threads, kept for the whole run
    PassState pass;
    TimeToGoLine timeToGo;  // on a terminal only; its line is wiped before anything else is printed
    do {
        relaxer.Relax(grid, cells.Wall, cells.Ceil, pass.CountInc);
        pass.count = pass.count + pass.CountInc;
        pass.Take(PassResults(ContourCharge(grid, cells), cells, room.Lfac, pass.Cap1));
        timeToGo.Clear();
        ReportPass(pass);
        pass.Cap1 = pass.Cap;
        pass.StressMax = WritePassTables(files, grid, cells);
        StopIfNotFinite(pass);
        timeToGo.AfterPass(pass.Erp);
    } while (!Settled(pass));
    timeToGo.Clear();
    WaitForKey();
    return 0;
}

int RunToExitStatus(RelaxKernel kernel) {
    return ExitStatusOf([kernel] { return RunCalculator(kernel); });
}
