#include "run/solve_steps.h"

#include "report/pass_report.h"
#include "report/pass_tables.h"
#include "report/time_to_go_line.h"
#include "solver/charge.h"

SolvedRoom RelaxUntilSettled(Room& room, const CoilCells& cells, RunFolder& folder, RelaxKernel kernel,
                             unsigned cores) {
    FieldGrid& grid = room.grid;
    const unsigned tableThreads = TableThreads(cores);
    Relaxer relaxer(kernel, KernelThreadsBesideTables(cores));  // the kernel's threads, kept for the run
    PassTables tables(folder.Tables(), cells, tableThreads);  // each pass's tables written while the next relaxes
    PassState pass;
    TimeToGoLine timeToGo;  // on a terminal only; its line is wiped before anything else is printed
    do {
        relaxer.Relax(grid, cells.Wall, cells.Ceil, pass.CountInc);
        pass.count = pass.count + pass.CountInc;
        pass.Take(PassResults(CoilCharge(grid, room.charged, cells), cells, room.Lfac, pass.Cap1));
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
    SolvedRoom solved;
    solved.pass = pass;
    solved.reports = pass.count / pass.CountInc;
    return solved;
}
