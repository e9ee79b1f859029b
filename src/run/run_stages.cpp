#include "run/run_stages.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "core/run_stopped.h"
#include "dialogue/answer_source.h"
#include "dialogue/confirmation.h"
#include "dialogue/questionnaire.h"
#include "grid/arrangement_check.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "report/pass_report.h"
#include "report/run_header.h"
#include "report/temporary_files.h"

namespace {

// A confirmed arrangement that cannot be computed is refused like an answer; the dialogue starts over, unless
// the answers come from input.txt, which would only say the same again.
bool Refused(const std::string& fault, const AnswerSource& source) {
    if (fault.empty()) return false;
    std::fputs(fault.c_str(), stdout);
    if (source.fromFile)
        throw RunStopped("the arrangement in input.txt cannot be computed; change input.txt as the message above says");
    return true;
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

}  // namespace

void PrintBanner() { std::fputs(" Tesla Coil Resonant Frequency Calculator\n\n", stdout); }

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

Room BuildRoom(const Arrangement& agreed, RunFolder& folder) {
    const CoilCells& cells = agreed.cells;
    WriteRunHeader(folder, agreed.answers);
    const ElectrodeLayout layout = LayOutElectrodes(cells, GridCells(cells.Wall), GridCells(cells.Ceil));
    AnnounceCalculation(layout);
    Room room{MakeFieldGrid(cells.Wall, cells.Ceil)};
    room.Lfac = PaintElectrodes(layout, room.grid);
    MarkGaussContour(cells, room.grid);
    return room;
}

void StopIfNotFinite(const PassState& pass) {
    if (!std::isfinite(pass.Cap))
        throw RunStopped("the capacitance of this pass is not a finite number, so the run cannot settle; "
                         "check the sizes and the top voltage");
}

int ExitStatusOf(const std::function<int()>& run) {
    CatchInterrupts();
    try {
        return run();
    } catch (const std::exception& stop) {
        std::fflush(stdout);
        std::fprintf(stderr, "tcfreq: %s\n", stop.what());
        return 1;
    }
}
