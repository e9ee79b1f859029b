#include "run/driver.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "dialogue/answer_source.h"
#include "dialogue/coil_model.h"
#include "dialogue/confirmation.h"
#include "dialogue/questionnaire.h"
#include "grid/arrangement_check.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/run_header.h"
#include "run/final_wait.h"
#include "run/pass_state.h"
#include "run/run_stop.h"
#include "solver/charge.h"
#include "solver/relaxer.h"

namespace {

void PrintBanner() { std::fputs(" Tesla Coil Resonant Frequency Calculator\n\n", stdout); }

// A confirmed arrangement that cannot be computed is refused like an answer; the dialogue starts over, unless
// the answers come from input.txt, which would only say the same again.
bool Refused(const std::string& fault, const AnswerSource& answers) {
    if (fault.empty()) return false;
    std::fputs(fault.c_str(), stdout);
    if (answers.fromFile)
        throw RunStopped("the arrangement in input.txt cannot be computed; change input.txt as the message above says");
    return true;
}

// Dialogue cycles until the user confirms an arrangement that can be computed; returns it in grid cells.
CoilModel AgreeOnArrangement(CoilModel& coil) {
    AnswerSource answers;
    for (;;) {
        OpenAnswerSource(answers);
        AskQuestions(coil, answers);
        if (!ConfirmAnswers(coil, answers)) continue;
        if (Refused(ScalingFault(coil), answers)) continue;
        CoilModel cells = ScaleToGrid(coil);
        if (Refused(ArrangementFault(cells), answers)) continue;
        return cells;
    }
}

void AnnounceCalculation(const CoilModel& cells) {
    const ElectrodeLayout layout = LayOutElectrodes(cells, GridCells(cells.Wall), GridCells(cells.Ceil));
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
    Relaxer relaxer(kernel);
    PassState pass;
    do {
        relaxer.Relax(grid, cells.Wall, cells.Ceil, pass.CountInc);
        pass.count = pass.count + pass.CountInc;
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
