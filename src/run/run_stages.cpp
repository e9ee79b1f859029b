#include "run/run_stages.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "dialogue/answer_source.h"
#include "dialogue/confirmation.h"
#include "dialogue/questionnaire.h"
#include "grid/arrangement_check.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/scaling.h"
#include "report/pass_report.h"
#include "run/run_stop.h"

namespace {

// A confirmed arrangement that cannot be computed is refused like an answer; the dialogue starts over, unless
// the answers come from input.txt, which would only say the same again.
bool Refused(const std::string& fault, const AnswerSource& answers) {
    if (fault.empty()) return false;
    std::fputs(fault.c_str(), stdout);
    if (answers.fromFile)
        throw RunStopped("the arrangement in input.txt cannot be computed; change input.txt as the message above says");
    return true;
}

}  // namespace

void PrintBanner() { std::fputs(" Tesla Coil Resonant Frequency Calculator\n\n", stdout); }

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

void StopIfNotFinite(const PassState& pass) {
    if (!std::isfinite(pass.Cap))
        throw RunStopped("the capacitance of this pass is not a finite number, so the run cannot settle; "
                         "check the sizes and the top voltage");
}
