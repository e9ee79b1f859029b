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
#include "grid/scaling.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/run_header.h"
#include "run/run_stop.h"
#include "solver/charge.h"
#include "solver/fast_relax.h"
#include "solver/relax.h"

namespace fs = std::filesystem;

namespace {

constexpr float kGridSizeCap = 150;
constexpr double kGridBytesCap = 8e6;
constexpr int kDumpCellsCap = 20000;

const fs::path& ScratchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tcfreq-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void RunStages() {
    CoilModel coil{};
    AnswerSource answers;
    OpenAnswerSource(answers);
    AskQuestions(coil, answers);
    if (!ConfirmAnswers(coil, answers)) return;
    if (coil.Acc > kGridSizeCap) {
        coil.Acc = kGridSizeCap;
        coil.AcF = std::sqrt(static_cast<double>(coil.Acc) * coil.Acc / coil.Ceil / coil.Wall);
    }
    if (!ScalingFault(coil).empty()) return;
    const CoilModel cells = ScaleToGrid(coil);
    if (!ArrangementFault(cells).empty()) return;
    if (FieldGridBytes(cells.Wall, cells.Ceil) > kGridBytesCap) return;
    WriteRunHeader(coil);
    FieldGrid grid = MakeFieldGrid(cells.Wall, cells.Ceil);
    const float Lfac = PaintElectrodes(cells, grid);
    MarkGaussContour(cells, grid);
    // The fast kernel must leave exactly the literal sweeps' grid, whatever the arrangement.
    FieldGrid reference = grid;
    PassState pass;
    pass.CountInc = 3;
    PassState referencePass = pass;
    RelaxBatch(reference, cells.Wall, cells.Ceil, referencePass);
    FastRelaxSweeps(grid, cells.Wall, cells.Ceil, pass.CountInc, 3);
    pass.count = pass.count + pass.CountInc;
    if (std::memcmp(grid.potential.data(), reference.potential.data(), grid.potential.size() * sizeof(float)) != 0)
        std::abort();
    PassResults(ContourCharge(grid, cells), cells, Lfac, pass);
    ReportPass(pass);
    if (static_cast<double>(grid.xsize) * grid.ysize <= kDumpCellsCap) {
        DumpCellKinds(grid, cells);
        DumpPotentials(grid, cells);
        DumpStress(grid, cells, pass);
    }
}

}  // namespace

void FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path previous = fs::current_path();
    fs::current_path(ScratchFolder());
    if (std::FILE* file = std::fopen("input.txt", "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    try {
        RunStages();
    } catch (const RunStopped&) {
        // A clear stop is a sound ending.
    }
    fs::current_path(previous);
}
