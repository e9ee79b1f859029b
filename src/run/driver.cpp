#include "run/driver.h"

#include <cstdio>
#include <exception>

#include "dialogue/coil_model.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/run_header.h"
#include "run/final_wait.h"
#include "run/pass_state.h"
#include "run/run_stages.h"
#include "run/run_stop.h"
#include "solver/charge.h"
#include "solver/fast_relax.h"
#include "solver/relax.h"

namespace {

void RelaxPass(RelaxKernel kernel, FieldGrid& grid, const CoilModel& cells, PassState& pass) {
    if (kernel == RelaxKernel::Literal) {
        RelaxBatch(grid, cells.Wall, cells.Ceil, pass);
    } else {
        FastRelaxBatch(grid, cells.Wall, cells.Ceil, pass, RelaxThreads());
    }
}

}  // namespace

int RunCalculator(RelaxKernel kernel) {
    PrintBanner();
    CoilModel coil{};
    CoilModel cells = AgreeOnArrangement(coil);
    WriteRunHeader(coil);
    AnnounceCalculation(cells);
    FieldGrid grid = MakeFieldGrid(cells.Wall, cells.Ceil);
    const float Lfac = PaintElectrodes(cells, grid);
    MarkGaussContour(cells, grid);
    DumpCellKinds(grid, cells);
    PassState pass;
    do {
        RelaxPass(kernel, grid, cells, pass);
        PassResults(ContourCharge(grid, cells), cells, Lfac, pass);
        ReportPass(pass);
        DumpPotentials(grid, cells);
        DumpStress(grid, cells, pass);
        StopIfNotFinite(pass);
    } while (!(pass.Erp < 0.0001));
    WaitForKey();
    return 0;
}

int RunToExitStatus(RelaxKernel kernel) {
    try {
        return RunCalculator(kernel);
    } catch (const std::exception& stop) {
        std::fflush(stdout);
        std::fprintf(stderr, "tcfreq: %s\n", stop.what());
        return 1;
    }
}
