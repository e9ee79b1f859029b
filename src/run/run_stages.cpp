#include "run/run_stages.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <unistd.h>
#include <utility>

#include "core/run_stopped.h"
#include "core/value_refused.h"
#include "dialogue/answer_source.h"
#include "dialogue/confirmation.h"
#include "dialogue/questionnaire.h"
#include "grid/arrangement_check.h"
#include "grid/scaling.h"
#include "report/cell_size_line.h"
#include "report/pass_report.h"
#include "report/run_header.h"
#include "report/layout_json.h"
#include "report/run_summary.h"
#include "run/options.h"
#include "grid/memory_limit.h"
#include "report/temporary_files.h"
#include "report/refusal_file.h"

namespace {

// The notes that only help a person watching (the size of a cell) go to standard error when it is a terminal.
std::FILE* PersonsTerminal() { return isatty(STDERR_FILENO) == 1 ? stderr : nullptr; }

// A confirmed arrangement that cannot be computed is refused like an answer; the dialogue starts over, unless
// the answers come from input.txt, which would only say the same again.
bool Refused(const std::string& fault, const AnswerSource& source) {
    if (fault.empty()) return false;
    std::fputs(fault.c_str(), stdout);
    if (source.fromFile)
        throw RunStopped("the arrangement in input.txt cannot be computed; change input.txt as the message above says",
                         "", fault);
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

FolderTakenForTheRun::FolderTakenForTheRun(const RunDescription& run) {
    if (!run.needs().tables) return;
    lock_.emplace();
    if (!run.file.empty()) CheckNamedFileWritable(run.file, "the summary");
}

void PrintBanner() { std::fputs(" Tesla Coil Resonant Frequency Calculator\n\n", stdout); }

namespace {

// The kind of run whose memory the dialogue checks: the answers are checked as the solve they were asked for.
RunKind MemoryKindOf(const RunDescription& run) {
    const Solve solve = run.solve == Solve::Answers ? run.checkedAs : run.solve;
    return solve == Solve::Modes ? RunKind::Modes : solve == Solve::Converged ? RunKind::Converged : RunKind::Relaxed;
}

}  // namespace

Arrangement AgreeOnArrangement(const RunDescription& run) {
    const RunKind kind = MemoryKindOf(run);
    const int segments = run.segments;
    AnswerSource source;
    source.notes = stderr;  // an answer read otherwise than typed matters most to a script that no one watches
    CoilAnswers answers;
    AnswerOrigins origins;
    for (;;) {
        OpenAnswerSource(source);
        AskQuestions(answers, source, origins);
        if (!ConfirmAnswers(answers, source, &origins)) continue;
        origins.confirmation = source.last;
        if (Refused(ScalingFault(answers), source)) continue;
        const CoilCells cells = ScaleToGrid(answers);
        const MemoryLimit limit = run.needs().grid ? ProcessMemoryLimit() : MemoryLimit{};
        if (Refused(ArrangementFault(cells, kind, limit, segments), source)) continue;
        if (Refused(OutsideRoomFault(answers, cells, LayOutRoom(cells)), source)) continue;
        return {answers, cells, origins, source.fromFile};
    }
}

Room BuildRoom(const Arrangement& agreed, RunFolder& folder) {
    const CoilCells& cells = agreed.cells;
    WriteRunHeader(folder, agreed.answers);
    ElectrodeLayout layout = LayOutRoom(cells);
    if (std::FILE* terminal = PersonsTerminal()) {
        std::fflush(stdout);
        std::fprintf(terminal, "tcfreq: %s\n", CellSizeText(agreed.answers, cells).c_str());
    }
    AnnounceCalculation(layout);
    Room room = PaintRoom(cells, std::move(layout));
    room.charged = SortChargeCells(room.layout, cells, room.grid.xsize, room.grid.ysize);
    return room;
}

void SolveSummary::Write(const Arrangement& agreed, const Room& room, const PassState& pass, long long passes,
                         const ChargesByKind& charges, std::optional<std::vector<TerminalBreakout>> breakout,
                         const CoilModes* modes, const std::string& circuit) const {
    RunSummary summary;
    summary.version = ProgramVersion();
    summary.solve = solve_;
    summary.answers = agreed.answers;
    summary.cells = agreed.cells;
    summary.columns = room.grid.xsize;
    summary.rows = room.grid.ysize;
    summary.Lfac = room.Lfac;
    summary.passes = passes;
    summary.sweeps = pass.count;
    summary.last = {pass.Cap, pass.Erp, pass.Fo};
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    summary.charges = charges;
    summary.breakout = std::move(breakout);
    summary.layout = LayoutObject(room.layout, room.grid, agreed.cells, "  ");
    summary.modes = modes;
    summary.circuit = circuit;
    WriteSummary(path_, summary);
}

int ExitStatusOf(const std::function<int()>& run, const std::string& refusalFile) {
    CatchInterrupts();
    TakeFileSizeLimitAsAFullDisk();
    Refusal refusal;
    try {
        return run();
    } catch (const std::bad_alloc&) {
        refusal.message = "the memory ran out: this run needs more than the system would give it; choose a smaller "
                          "grid size, or give the run more memory (close other programs, raise ulimit -v)";
    } catch (const ValueRefused& refused) {
        refusal.exitStatus = 2;
        refusal.message = refused.what();
    } catch (const RunStopped& stop) {
        refusal.message = stop.what();
        refusal.question = stop.question;
        refusal.said = stop.said;
    } catch (const std::exception& stop) {
        refusal.message = stop.what();
    }
    std::fflush(stdout);
    std::fprintf(stderr, "tcfreq: %s\n", refusal.message.c_str());
    if (!refusalFile.empty()) WriteRefusalFile(refusalFile, ProgramVersion(), refusal);
    return refusal.exitStatus;
}
