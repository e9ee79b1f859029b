#include "run/driver.h"

#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "core/threads.h"
#include "grid/field_grid.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/pass_tables.h"
#include "report/run_folder.h"
#include "report/time_to_go_line.h"
#include "run/final_wait.h"
#include "run/run_stages.h"
#include "solver/charge.h"
#include "solver/relaxer.h"

namespace {

// The kernel's threads beside the tables' on `cores` processors: the kernel's threads wait for each other, so
// that one of them descheduled holds up all, and the one that writes the tables is kept a processor of its own;
// the one that helps it format is busy for a small part of each pass. On two processors the kernel keeps both,
// as its second thread is worth more than the tables' share of one.
unsigned KernelThreads(unsigned cores) { return cores > 2 ? cores - 1 : cores; }

}  // namespace

int RunCalculator(RelaxKernel kernel) {
    PrintBanner();
    const Arrangement agreed = AgreeOnArrangement();
    const CoilCells& cells = agreed.cells;
    RunFolder folder;
    Room room = BuildRoom(agreed, folder);  // writes the header of output.txt
    FieldGrid& grid = room.grid;
    DumpCellKinds(folder, grid, cells);
    const unsigned cores = UsableCores();
    const unsigned tableThreads = TableThreads(cores);
    Relaxer relaxer(kernel, KernelThreads(cores));  // the kernel's threads, kept for the run
    PassTables tables(folder.Tables(), cells, tableThreads);  // each pass's tables written while the next relaxes
    PassState pass;
    TimeToGoLine timeToGo;  // on a terminal only; its line is wiped before anything else is printed
    do {
        relaxer.Relax(grid, cells.Wall, cells.Ceil, pass.CountInc);
        pass.count = pass.count + pass.CountInc;
        pass.Take(PassResults(ContourCharge(grid, cells), cells, room.Lfac, pass.Cap1));
        pass.StressMax = tables.Finish();  // the previous pass's, shown on this pass's report
        timeToGo.Clear();
        ReportPass(folder, pass);
        pass.Cap1 = pass.Cap;
        tables.Begin(grid);
        StopIfNotFinite(pass);
        timeToGo.AfterPass(pass.Erp);
    } while (!Settled(pass));
    tables.Finish();
    timeToGo.Clear();
    WaitForKey();
    return 0;
}

int RunToExitStatus(RelaxKernel kernel) {
    return ExitStatusOf([kernel] { return RunCalculator(kernel); });
}
