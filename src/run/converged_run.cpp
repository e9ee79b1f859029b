#include "run/converged_run.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "dialogue/coil_model.h"
#include "grid/converged_field.h"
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
#include "solver/converged_solve.h"

namespace {

// The charge has stopped changing when two reports 1000 sweeps apart differ by no more than the rounding of a
// few operations on it; over-relaxation shrinks what is left of the error by a large factor in that many sweeps.
bool ChargeSettled(double Qt, double previous) {
    return std::fabs(Qt - previous) <= 4 * DBL_EPSILON * std::fabs(Qt);
}

// The pass line of a report: the figures of the field as it stands, measured against the previous report.
double ReportFigures(const ConvergedField& field, const CoilModel& cells, float Lfac, int sweeps, PassState& pass) {
    pass.count = sweeps;
    const double Qt = ContourCharge(field, cells);
    PassResults(Qt, cells, Lfac, pass);
    ReportPass(pass);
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

int RunConverged(unsigned threads) {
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
    double previousQt = NAN;
    ConvergedField field = AllocateField(grid);
    ConvergedSettings settings;
    settings.threads = threads;
    const ConvergedReport report = [&](const ConvergedProgress& progress, const ConvergedField& now) {
        const double Qt = ReportFigures(now, cells, Lfac, progress.sweeps, pass);
        // The stress line before the next pass line shows this report's largest stress, as in a run.
        pass.StressMax = LargestStress(now, cells);
        const bool settled = ChargeSettled(Qt, previousQt);
        previousQt = Qt;
        return settled;
    };
    const ConvergedOutcome outcome = ConvergedSolve(grid, cells.Wall, cells.Ceil, field, settings, report);
    if (!outcome.endedByReport) ReportFigures(field, cells, Lfac, outcome.last.sweeps, pass);
    DumpPotentials(field, cells);
    DumpStress(field, cells, pass);
    WaitForKey();
    return 0;
}

int RunConvergedToExitStatus(unsigned threads) {
    try {
        return RunConverged(threads);
    } catch (const std::exception& stop) {
        std::fflush(stdout);
        std::fprintf(stderr, "tcfreq: %s\n", stop.what());
        return 1;
    }
}
