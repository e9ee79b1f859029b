#include "fuzz_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dialogue/answer_source.h"
#include "dialogue/confirmation.h"
#include "dialogue/questionnaire.h"
#include "grid/arrangement_check.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/run_memory.h"
#include "grid/scaling.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/run_folder.h"
#include "report/run_header.h"
#include "solver/pass_stops.h"
#include "core/run_stopped.h"
#include "core/value_refused.h"
#include "grid/converged_field.h"
#include "magnetics/coil_kit.h"
#include "modes/capacitance_matrix.h"
#include "modes/coil_modes.h"
#include "modes/excitations.h"
#include "report/kit_json.h"
#include "report/modes_report.h"
#include "solver/direct_solve.h"
#include "solver/charge.h"
#include "solver/literal_sweep.h"
#include "solver/relax_pool.h"
#include "field/stress.h"

namespace fs = std::filesystem;

namespace {

constexpr float kGridSizeCap = 150;
// About 8 MB of grids: a relaxed run's memory is some two and a half times its grids'.
constexpr double kRunBytesCap = kRunFixedBytes + 20e6;
constexpr int kDumpCellsCap = 20000;
constexpr int kModesCellsCap = 8000;

// A folder of its own for each input, removed with everything in it once the input is done.
class ScratchFolder {
public:
    ScratchFolder() : previous_(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "tcfreq-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        fs::current_path(path_);
    }
    ~ScratchFolder() {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    fs::path previous_;
    fs::path path_;
};

// Segments of the winding for the modes: few, so that the eigenproblem stays small.
constexpr int kModesSegments = 8;
// The kit's secondary as a few turns: its inductance sums every pair of them.
constexpr int kKitTurns = 40;

// The coil's modes from the painted room, solved directly, as a --modes run solves them, and modes.txt.
void SolveModes(const CoilAnswers& answers, const CoilCells& cells, const FieldGrid& painted,
                const ChargeCells& charged) {
    const FactoredRoom factored(painted, cells.Wall, cells.Ceil);
    ConvergedField field(painted);
    factored.Solve(field);
    const int K = SegmentsFor(kModesSegments, charged, cells);
    const Excitations excitations = MakeExcitations(charged, cells, K);
    const CoilModes modes = SolveCoilModes(CapacitanceMatrix(factored, painted, cells, excitations),
                                           WindingInductanceMatrix(answers, K), K, SecIndHenries(answers));
    WriteModesFile(modes, answers);
}

// The builder's kit of the same answers, with a primary tuned to a frequency, and its JSON.
void ComputeTheKit(const CoilAnswers& answers) {
    KitRequest request;
    request.secondaryTurns = kKitTurns;
    request.primaryTurns = 5;
    request.frequency = 200e3;
    request.tankNanofarads = 20;
    request.primaryKilovolts = 10;
    const KitFigures kit = ComputeKit(answers, request);
    if (KitJson("fuzz", answers, request, kit).empty()) std::abort();
}

// A check's refusal as one line: the console's leading blank and line end left off.
std::string Refused(const std::string& fault) {
    const std::size_t first = fault.find_first_not_of(' ');
    const std::size_t last = fault.find_last_not_of('\n');
    return "refused: " + fault.substr(first, last - first + 1);
}

std::string RunStages() {
    CoilAnswers answers{};
    AnswerSource source;
    OpenAnswerSource(source);
    AskQuestions(answers, source);
    if (!ConfirmAnswers(answers, source)) return "not confirmed";
    answers.Acc = std::min(answers.Acc, kGridSizeCap);
    if (const std::string fault = ScalingFault(answers); !fault.empty()) return Refused(fault);
    const CoilCells cells = ScaleToGrid(answers);
    if (const std::string fault = ArrangementFault(cells, RunKind::Relaxed, {kRunBytesCap, "the fuzzer's cap"});
        !fault.empty())
        return Refused(fault);
    if (const std::string fault =
            OutsideRoomFault(answers, cells, LayOutElectrodes(cells, GridCells(cells.Wall), GridCells(cells.Ceil)));
        !fault.empty())
        return Refused(fault);
    RunFolder folder;
    WriteRunHeader(folder, answers);
    FieldGrid grid = MakeFieldGrid(cells.Wall, cells.Ceil);
    const ElectrodeLayout layout = LayOutElectrodes(cells, grid.xsize, grid.ysize);
    const float Lfac = PaintElectrodes(layout, grid);
    MarkGaussContour(cells, grid);
    const ChargeCells charged = SortChargeCells(layout, cells, grid.xsize, grid.ysize);
    const FieldGrid painted = grid;
    // The fast kernel must leave exactly the literal sweeps' grid, whatever the arrangement.
    FieldGrid reference = grid;
    PassState pass;
    pass.CountInc = 3;
    RelaxSweeps(reference, cells.Wall, cells.Ceil, pass.CountInc);
    FastRelaxSweeps(grid, cells.Wall, cells.Ceil, pass.CountInc, 3);
    pass.count = pass.CountInc;
    if (std::memcmp(grid.potential.data(), reference.potential.data(), grid.potential.size() * sizeof(float)) != 0)
        std::abort();
    pass.Take(PassResults(CoilCharge(grid, charged, cells), cells, Lfac, pass.Cap1));
    ReportPass(folder, pass);
    if (static_cast<double>(grid.xsize) * grid.ysize <= kDumpCellsCap) {
        DumpCellKinds(folder, grid, cells);
        RowFormatters formatters(1);
        DumpPassTables(folder.Tables(), grid, cells, formatters);
    }
    StopIfNotFinite(pass);  // as a run stops once the pass's line and tables are out
    // The other kinds of run of the same arrangement: each may refuse it with its message, never fail otherwise.
    // The direct solve's factor grows faster than the room: only the smaller rooms, to keep each input quick.
    if (static_cast<double>(grid.xsize) * grid.ysize <= kModesCellsCap) {
        try {
            SolveModes(answers, cells, painted, charged);
        } catch (const RunStopped&) {
        }
    }
    try {
        ComputeTheKit(answers);
    } catch (const RunStopped&) {
    } catch (const ValueRefused&) {
    }
    char capacitance[64];
    std::snprintf(capacitance, sizeof capacitance, "relaxed: C=%.5f pF", static_cast<double>(pass.Cap) * 1e12);
    return capacitance;
}

}  // namespace

std::string FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const ScratchFolder folder;
    if (std::FILE* file = std::fopen("input.txt", "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    std::string outcome;
    try {
        outcome = RunStages();
    } catch (const RunStopped& stopped) {
        outcome = std::string("stopped: ") + stopped.what();  // a clear stop is a sound ending
    }
    return outcome;
}
