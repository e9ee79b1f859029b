#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "program_runner.h"
#include "report/grid_dumps.h"
#include "scratch_cwd.h"

namespace {

std::vector<std::vector<double>> Table(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream values(line);
        rows.emplace_back();
        double v = 0;
        while (values >> v) rows.back().push_back(v);
    }
    return rows;
}

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The worked example at grid size 100 (53 by 85 cells), run by the built program to its own end.
class WorkedExampleAt100 : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        folder_->Write("input.txt", ReadFile(Fixture("worked-example-100/input.txt")));
        RunOptions options;
        options.timeoutSeconds = 120;
        run_ = new ProgramRun(RunProgram(folder_->path, options));
    }
    static void TearDownTestSuite() {
        delete run_;
        delete folder_;
    }
    static ScratchFolder* folder_;
    static ProgramRun* run_;
};
ScratchFolder* WorkedExampleAt100::folder_ = nullptr;
ProgramRun* WorkedExampleAt100::run_ = nullptr;

TEST_F(WorkedExampleAt100, SettlesAfterSevenPasses) {
    ASSERT_FALSE(run_->timedOut);
    EXPECT_EQ(run_->status, 0);
    EXPECT_EQ(run_->err, "");
    EXPECT_EQ(run_->out, ReadFile(Fixture("worked-example-100/console.out")));
    EXPECT_EQ(folder_->Read("output.txt"), ReadFile(Fixture("worked-example-100/output.txt")));
}

TEST_F(WorkedExampleAt100, TheCellKindsAreThePaintedConductorsAndTheRing) {
    const CoilCells cells = ScaleToGrid(AnsweredCoil(ReadFile(Fixture("worked-example-100/input.txt"))));
    ASSERT_EQ(cells.Wall, 53.0f);
    ASSERT_EQ(cells.Ceil, 85.0f);
    FieldGrid grid = MakeFieldGrid(cells.Wall, cells.Ceil);
    PaintElectrodes(LayOutElectrodes(cells, grid.xsize, grid.ysize), grid);
    MarkGaussContour(cells, grid);
    ScratchFolder expected;
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(expected.path);
    ResultFiles files;
    DumpCellKinds(files, grid, cells);
    std::filesystem::current_path(here);
    EXPECT_EQ(folder_->Read("diag.xls"), expected.Read("diag.xls"));
}

TEST_F(WorkedExampleAt100, TheDumpsHoldTheLastPass) {
    const auto potentials = Table(folder_->Read("voutput.xls"));
    const auto stress = Table(folder_->Read("soutput.xls"));
    ASSERT_EQ(potentials.size(), 86u);
    for (const auto& row : potentials) ASSERT_EQ(row.size(), 107u);
    ASSERT_EQ(stress.size(), 84u);
    double largest = 0;
    for (const auto& row : stress) {
        ASSERT_EQ(row.size(), 104u);
        for (const double s : row) largest = std::max(largest, s);
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f\n", largest);
    EXPECT_EQ(folder_->Read("StressMax.txt"), expected);
    // Pinned: any change to a rounding point or to the order of the sweeps shows here.
    EXPECT_EQ(Fnv1a(folder_->Read("voutput.xls")), 5765004417270323874u) << "voutput.xls";
    EXPECT_EQ(Fnv1a(folder_->Read("soutput.xls")), 858656599624207805u) << "soutput.xls";
}

}  // namespace
