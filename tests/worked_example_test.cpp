#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "test_helpers.h"

namespace {

// The worked example at grid size 100 (53 by 85 cells), run by the built program to its own end.
class WorkedExampleAt100 : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        folder_->Write("input.txt", WorkedAnswers());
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

// The conductors as painted and the ring of the Gauss contour, cell by cell.
TEST_F(WorkedExampleAt100, TheCellKindsArePinned) {
    EXPECT_EQ(folder_->Read("diag.xls"), ReadFile(Fixture("worked-example-100/diag.xls")));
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
    EXPECT_EQ(Fnv1a(folder_->Read("voutput.xls")), 12743028402025153643u) << "voutput.xls";
    EXPECT_EQ(Fnv1a(folder_->Read("soutput.xls")), 2161446502335225169u) << "soutput.xls";
}

}  // namespace
