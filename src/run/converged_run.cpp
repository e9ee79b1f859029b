#include "run/converged_run.h"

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

// The charge has stopped changing when two reports running, 1000 sweeps apart, find it the same to 1e-12 of
// itself: over-relaxation amplifies the rounding of its updates, so that on fine grids the charge keeps wandering
// by some 1e-14 to 1e-13 of itself however long the solve goes on, and on the finest grids the largest change of a
// sweep may never get below its limit. Two in a row, so that a crossing of two errors cannot pass for it.
bool ChargeSettled(double Qt, double previous) { return std::fabs(Qt - previous) <= 1e-12 * std::fabs(Qt); }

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
    int settledReports = 0;
    ConvergedField field = AllocateField(grid);
    ConvergedSettings settings;
    settings.threads = threads;
    const ConvergedReport report = [&](const ConvergedProgress& progress, const ConvergedField& now) {
        const double Qt = ReportFigures(now, cells, Lfac, progress.sweeps, pass);
        // The stress line before the next pass line shows this report's largest stress, as in a run.
        pass.StressMax = LargestStress(now, cells);
        settledReports = ChargeSettled(Qt, previousQt) ? settledReports + 1 : 0;
        previousQt = Qt;
        return settledReports == 2;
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
