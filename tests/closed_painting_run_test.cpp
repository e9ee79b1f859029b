#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "test_helpers.h"

namespace {

// The capacitance of the last pass line a run printed.
double LastCapacitance(const std::string& out) {
    const std::size_t at = out.rfind(" C=");
    return at == std::string::npos ? NAN : std::strtod(out.c_str() + at + 3, nullptr);
}

// Runs the worked example at grid size 300 with the given changes to its answers, and expects the run to settle
// within 0.15 % of the capacitance that the closed painting gives, a band that the figure of the dotted painting
// lies outside.
void ExpectSettlesAt(const std::map<int, std::string>& changes, double closed, double dotted) {
    ASSERT_GT(std::fabs(dotted / closed - 1), 0.0015);
    std::map<int, std::string> answers = changes;
    answers[1] = "300";
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers(answers));
    RunOptions options;
    options.timeoutSeconds = 900;  // some seconds with the fast kernel, minutes under the sanitizers
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_EQ(run.status, 0) << run.err;
    const double C = LastCapacitance(run.out);
    EXPECT_NEAR(C / closed - 1, 0, 0.0015) << "C = " << C << " pF";
}

// A 12 inch sphere centred 40 inches high over the coil, no toroid: a cord radius of 22 cells, its outline points
// 1.7 cells apart, almost half of its outline gaps when painted point by point (20.42077 pF).
TEST(ClosedConductors, ASphereOfCordRadius22CellsSettlesAtItsClosedFigure) {
    ExpectSettlesAt({{16, "40"}, {17, "12"}, {18, "0"}}, 20.54427, 20.42077);
}

// A primary from 6 inches high at 8 inches across to 16 inches high at 10 inches across: 3.6 cells higher every
// column, a dotted line when painted a point a column (19.88192 pF).
TEST(ClosedConductors, ASteepPrimarySettlesAtItsClosedFigure) {
    ExpectSettlesAt({{6, "6"}, {7, "8"}, {8, "10"}, {9, "16"}}, 20.09370, 19.88192);
}

}  // namespace
