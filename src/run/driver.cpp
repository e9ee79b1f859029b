#include "run/driver.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "core/coil_answers.h"
#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "core/run_stopped.h"
#include "dialogue/answer_source.h"
#include "dialogue/confirmation.h"
#include "dialogue/questionnaire.h"
#include "grid/arrangement_check.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/result_files.h"
#include "report/run_header.h"
#include "report/time_to_go_line.h"
#include "run/final_wait.h"
#include "solver/charge.h"
#include "solver/stress.h"

namespace {

void PrintBanner() { std::fputs(" Tesla Coil Resonant Frequency Calculator\n\n", stdout); }

// A confirmed arrangement that cannot be computed is refused like an answer; the dialogue starts over, unless
// the answers come from input.txt, which would only say the same again.
bool Refused(const std::string& fault, const AnswerSource& source) {
    if (fault.empty()) return false;
    std::fputs(fault.c_str(), stdout);
    if (source.fromFile)
        throw RunStopped("the arrangement in input.txt cannot be computed; change input.txt as the message above says");
    return true;
}

struct Arrangement {
    CoilAnswers answers;  // as the user gave them, for the header
    CoilCells cells;      // in grid cells, for everything after it
};

// Dialogue cycles until the user confirms an arrangement that can be computed. A cycle starts from the answers of
// the one before, so an empty line keeps an answer as it was given.
Arrangement AgreeOnArrangement() {
    AnswerSource source;
    CoilAnswers answers;
    for (;;) {
        OpenAnswerSource(source);
        AskQuestions(answers, source);
        if (!ConfirmAnswers(answers, source)) continue;
        if (Refused(ScalingFault(answers), source)) continue;
        const CoilCells cells = ScaleToGrid(answers);
        if (Refused(ArrangementFault(cells, PhysicalMemoryBytes()), source)) continue;
        return {answers, cells};
    }
}

void AnnounceCalculation(const ElectrodeLayout& layout) {
    for (const std::string& conductor : layout.cut)
        std::printf(" Note: the %s reaches beyond the room's edge; its cells outside the grid are left out.\n",
                    conductor.c_str());
    std::fputs(" Calculations are now under way!\n\n", stdout);
    std::fputs(" Type CONTROL-C to stop.\n\n", stdout);
    std::fputs(kPassColumnLabels, stdout);
    std::fflush(stdout);
}

// A capacitance that is not a number can never settle: the stop rule would relax forever.
void StopIfNotFinite(const PassState& pass) {
    if (!std::isfinite(pass.Cap))
        throw RunStopped("the capacitance of this pass is not a finite number, so the run cannot settle; "
                         "check the sizes and the top voltage");
}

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
    WriteRunHeader(agreed.answers);
    const ElectrodeLayout layout = LayOutElectrodes(cells, GridCells(cells.Wall), GridCells(cells.Ceil));
    AnnounceCalculation(layout);
    FieldGrid grid = MakeFieldGrid(cells.Wall, cells.Ceil);
    const float Lfac = PaintElectrodes(layout, grid);
    MarkGaussContour(cells, grid);
    ResultFiles files;
    DumpCellKinds(files, grid, cells);
    PassState pass;
    TimeToGoLine timeToGo;  // on a terminal only; its line is wiped before anything else is printed
    do {
        RelaxWith(kernel, grid, cells.Wall, cells.Ceil, pass.CountInc);
        pass.count = pass.count + pass.CountInc;
        pass.Take(PassResults(ContourCharge(grid, cells), cells, Lfac, pass.Cap1));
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
    try {
        return RunCalculator(kernel);
    } catch (const std::exception& stop) {
        std::fflush(stdout);
        std::fprintf(stderr, "tcfreq: %s\n", stop.what());
        return 1;
    }
}
