#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "painted_rooms.h"
#include "test_helpers.h"
#include "threads_granted.h"
#include "core/threads.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"
#include "program_runner.h"
#include "core/run_stopped.h"
#include "solver/charge.h"
#include "solver/charge_settling.h"
#include "solver/converged_solve.h"

namespace {

// The five-point equations of the room solved directly: every cell of columns 0 .. Wall - 1 and rows 1 .. Ceil - 1
// is an unknown (a fixed cell's equation says it keeps its potential), numbered up each column, so that the matrix
// is a band of half-width Ceil - 1; Gaussian elimination within the band (the rows are diagonally dominant, no
// pivoting needed).
std::vector<std::vector<double>> DirectSolve(const FieldGrid& grid, int Wall, int Ceil) {
    const int rows = Ceil - 1;
    const int n = Wall * rows;
    const int band = rows;
    const int width = 2 * band + 1;
    std::vector<double> m(static_cast<std::size_t>(n) * width, 0.0);
    std::vector<double> rhs(static_cast<std::size_t>(n), 0.0);
    auto at = [&](int row, int column) -> double& {
        return m[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column - row + band)];
    };
    auto unknown = [&](int x, int y) { return x * rows + (y - 1); };
    auto couple = [&](int row, int x, int y, double weight) {
        if (x < Wall && y >= 1 && y < Ceil) {
            at(row, unknown(x, y)) -= weight;
        } else {
            rhs[static_cast<std::size_t>(row)] += weight * grid.a(x, y);
        }
    };
    for (int x = 0; x < Wall; ++x) {
        for (int y = 1; y < Ceil; ++y) {
            const int row = unknown(x, y);
            at(row, row) = 1;
            if (grid.p(x, y) > 0) {
                rhs[static_cast<std::size_t>(row)] = grid.a(x, y);
            } else if (x == 0) {
                couple(row, 1, y, 4.0 / 6);
                couple(row, 0, y - 1, 1.0 / 6);
                couple(row, 0, y + 1, 1.0 / 6);
            } else {
                couple(row, x - 1, y, 0.25 - 1.0 / (8 * x));
                couple(row, x + 1, y, 0.25 + 1.0 / (8 * x));
                couple(row, x, y - 1, 0.25);
                couple(row, x, y + 1, 0.25);
            }
        }
    }
    for (int k = 0; k < n; ++k) {
        for (int i = k + 1; i <= std::min(n - 1, k + band); ++i) {
            const double f = at(i, k) / at(k, k);
            if (f == 0) continue;
            for (int j = k; j <= std::min(n - 1, k + band); ++j) at(i, j) -= f * at(k, j);
            rhs[static_cast<std::size_t>(i)] -= f * rhs[static_cast<std::size_t>(k)];
        }
    }
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    for (int k = n - 1; k >= 0; --k) {
        double s = rhs[static_cast<std::size_t>(k)];
        for (int j = k + 1; j <= std::min(n - 1, k + band); ++j) s -= at(k, j) * v[static_cast<std::size_t>(j)];
        v[static_cast<std::size_t>(k)] = s / at(k, k);
    }
    std::vector<std::vector<double>> cells(static_cast<std::size_t>(grid.xsize),
                                           std::vector<double>(static_cast<std::size_t>(grid.ysize)));
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y)
            cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] =
                x < Wall && y >= 1 && y < Ceil ? v[static_cast<std::size_t>(unknown(x, y))] : grid.a(x, y);
    return cells;
}

// The report interval bounds the sweeps of a block.
ConvergedOutcome Solve(const FieldGrid& grid, float Wall, float Ceil, ConvergedField& field, unsigned threads,
                       int reportEvery, const ThreadStarter& start = StartSystemThread) {
    ConvergedSettings settings;
    settings.threads = threads;
    settings.reportEvery = reportEvery;
    settings.startThread = start;
    return ConvergedSolve(grid, Wall, Ceil, field, settings,
                          [](const ConvergedProgress&, const ConvergedField&) { return false; });
}

TEST(ConvergedSolve, MatchesTheDirectSolutionOfTheSameEquationsInEveryCell) {
    for (const auto& [Wall, Ceil, threads, reportEvery] :
         {std::tuple{14.0f, 20.0f, 1u, 50}, std::tuple{48.0f, 30.0f, 3u, 1}, std::tuple{64.0f, 12.0f, 4u, 1000}}) {
        const FieldGrid grid = PaintedRoom(Wall, Ceil);
        ConvergedField field(grid);
        const ConvergedOutcome outcome = Solve(grid, Wall, Ceil, field, threads, reportEvery);
        EXPECT_EQ(outcome.topVoltage, 1.0);
        EXPECT_LE(outcome.last.largestChange, 2e-12);  // the solve ends with the block of sweeps that met 1e-12
        const auto exact = DirectSolve(grid, static_cast<int>(Wall), static_cast<int>(Ceil));
        double worst = 0;
        for (int x = 0; x < grid.xsize; ++x)
            for (int y = 0; y < grid.ysize; ++y)
                worst = std::max(worst, std::fabs(field.a(x, y) - exact[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]));
        EXPECT_LT(worst, 1e-10) << Wall << " by " << Ceil;
        // Fixed cells keep their painted potentials exactly.
        EXPECT_EQ(field.a(1, static_cast<int>(Ceil) / 2), 1.0);
        EXPECT_EQ(field.a(static_cast<int>(Wall) + 1, 2), 0.9f);
        EXPECT_EQ(field.a(static_cast<int>(Wall), static_cast<int>(Ceil) / 3), 0.375);
    }
}

// Each colour's cells depend only on the other colour's, so sharing the columns out among threads cannot change a
// bit, nor can the blocks the sweeps go in (blocks of 10 sweeps on one thread, of 5 in 6 runs of columns on three
// threads, of 2 in 14 runs on seven); and the solve ends after the same sweep.
TEST(ConvergedSolve, TheSameBitsOnAnyNumberOfThreads) {
    const FieldGrid grid = PaintedRoom(200, 40);
    ConvergedField one(grid);
    const ConvergedOutcome single = Solve(grid, 200, 40, one, 1, 1000);
    for (const unsigned threads : {3u, 7u}) {
        ConvergedField many(grid);
        const ConvergedOutcome shared = Solve(grid, 200, 40, many, threads, 1000);
        EXPECT_EQ(shared.last.sweeps, single.last.sweeps);
        bool same = true;
        for (int x = 0; x < grid.xsize; ++x)
            for (int y = 0; y < grid.ysize; ++y) same = same && many.a(x, y) == one.a(x, y);
        EXPECT_TRUE(same) << threads << " threads";
    }
}

// Threads refused by the system, down to none besides the caller's, change no bit and not the last sweep.
TEST(ConvergedSolve, TheSameBitsOnTheThreadsTheSystemGrants) {
    const FieldGrid grid = PaintedRoom(200, 40);
    ConvergedField all(grid);
    const ConvergedOutcome unrefused = Solve(grid, 200, 40, all, 7, 1000);
    for (const int granted : {0, 1, 4}) {
        ConvergedField field(grid);
        ConvergedOutcome outcome;
        ThreadsGranted system(granted);
        outcome = Solve(grid, 200, 40, field, 7, 1000, system.Starter());
        EXPECT_EQ(system.Left(), 0) << "the solve asked for fewer threads than refused";
        EXPECT_EQ(outcome.last.sweeps, unrefused.last.sweeps) << granted << " threads granted";
        bool same = true;
        for (int x = 0; x < grid.xsize; ++x)
            for (int y = 0; y < grid.ysize; ++y) same = same && field.a(x, y) == all.a(x, y);
        EXPECT_TRUE(same) << granted << " threads granted";
    }
}

// The stop's limit is a part of the top voltage: a room painted at 2^20 V (about a megavolt) stops after the same
// sweep as at 1 V, every potential and change scaled exactly. Were the limit in volts, the larger room would go on
// until the report below ends it.
TEST(ConvergedSolve, TheStopScalesWithTheTopVoltage) {
    constexpr int kGiveUp = 3000;
    int sweepsAtOneVolt = 0;
    for (const float top : {1.0f, 0x1p20f}) {
        FieldGrid grid = PaintedRoom(48, 30);
        for (float& v : grid.potential) v *= top;
        ConvergedField field(grid);
        ConvergedSettings settings;
        settings.threads = 2;
        settings.reportEvery = 100;
        const ConvergedOutcome outcome = ConvergedSolve(
            grid, 48, 30, field, settings,
            [](const ConvergedProgress& progress, const ConvergedField&) { return progress.sweeps >= kGiveUp; });
        EXPECT_EQ(outcome.topVoltage, top);
        EXPECT_FALSE(outcome.endedByReport) << top << " V";
        EXPECT_LE(outcome.last.largestChange, 2e-12 * top);
        if (top == 1.0f) sweepsAtOneVolt = outcome.last.sweeps;
        EXPECT_EQ(outcome.last.sweeps, sweepsAtOneVolt) << top << " V";
    }
}

TEST(ConvergedSolve, AReportThatSaysSettledEndsTheSolveThere) {
    const FieldGrid grid = PaintedRoom(30, 40);
    ConvergedField field(grid);
    ConvergedSettings settings;
    settings.threads = 2;
    settings.reportEvery = 7;
    int reports = 0;
    const ConvergedOutcome outcome =
        ConvergedSolve(grid, 30, 40, field, settings, [&](const ConvergedProgress& progress, const ConvergedField&) {
            ++reports;
            return progress.sweeps == 21;
        });
    EXPECT_EQ(reports, 3);
    EXPECT_TRUE(outcome.endedByReport);
    EXPECT_EQ(outcome.last.sweeps, 21);

    // A report that stops the run (a capacitance that is not a number) ends the solve on every thread, and what it
    // threw reaches the caller.
    ConvergedField again(grid);
    settings.threads = 3;
    EXPECT_THROW(ConvergedSolve(grid, 30, 40, again, settings,
                                [](const ConvergedProgress&, const ConvergedField&) -> bool { throw RunStopped("stop"); }),
                 RunStopped);
}

// The charge over a double field holding the float grid's values gives the float path's figure, bit for bit: on
// the terminal, and on cells by the axis, the floor, the wall and the ceiling, whose neighbours outside the room
// are left out.
TEST(ConvergedSolve, TheChargeOfTheDoubleFieldIsTheSameSum) {
    FieldGrid grid = PaintedRoom(30, 40);
    for (std::size_t k = 0; k < grid.potential.size(); ++k) grid.potential[k] += static_cast<float>(k % 7) / 8;
    CoilCells coil{};
    coil.Wall = 30;
    coil.Ceil = 40;
    coil.AcF = 2;
    coil.Mult = 1;
    coil.TermV = 1;
    ChargeCells cells;
    for (int x = 0; x <= 2; ++x)
        for (int y = 18; y <= 21; ++y) cells.coil.push_back({x, y});
    for (const CellAt edge : {CellAt{0, 0}, CellAt{0, 40}, CellAt{30, 0}, CellAt{30, 40}, CellAt{12, 0}})
        cells.coil.push_back(edge);
    const double Qt = CoilCharge(grid, cells, coil);
    EXPECT_NE(Qt, 0);
    EXPECT_EQ(CoilCharge(ConvergedField(grid), cells, coil), Qt);
}

std::vector<std::string> PassLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    bool below = false;
    while (std::getline(in, line)) {
        if (below) lines.push_back(line);
        below = below || line + "\n" == kColumnLabels;
    }
    return lines;
}

struct PassLine {
    long count = 0;
    double pF = 0;
    float change = 0;
    double hertz = 0;
};

PassLine Parse(const std::string& line) {
    PassLine pass;
    EXPECT_EQ(std::sscanf(line.c_str(), "%ld C=%lf Err%%=%f F=%lf", &pass.count, &pass.pF, &pass.change, &pass.hertz), 4)
        << line;
    return pass;
}

ProgramRun RunConvergedProgram(const ScratchFolder& folder, const std::string& answers) {
    folder.Write("input.txt", answers);
    RunOptions options;
    options.arguments = {"--converged"};
    options.timeoutSeconds = 120;
    return RunProgram(folder.path, options);
}

// The charge at reports 1000 sweeps apart, approaching its limit by a factor of 100 a report: the changes are
// 1e-6, 1e-8, 1e-10, 1e-12 and 1e-14 of it (times 0.99), so the stop comes at the fifth change, the second within
// 1e-12, with the charge within 1e-14 of its limit. A charge wandering about its limit by 4e-13 of itself (the
// rounding of fine grids) settles after two reports; a settled report between two that are not starts the count
// afresh.
TEST(ChargeSettling, TwoReportsRunningTheSameTo1e12OfTheCharge) {
    const auto reportsUntilSettled = [](const std::vector<double>& charges) {
        ChargeSettling settling;
        for (std::size_t k = 0; k < charges.size(); ++k)
            if (settling.Settled(charges[k])) return static_cast<int>(k);
        return -1;
    };
    std::vector<double> approaching;
    for (int k = 0; k <= 8; ++k) approaching.push_back(2e-11 * (1 + 1e-6 * std::pow(0.01, k)));
    EXPECT_EQ(reportsUntilSettled(approaching), 5);
    EXPECT_NEAR(approaching[5] / 2e-11, 1, 1e-14);
    EXPECT_EQ(reportsUntilSettled({3e-11, 3e-11 * (1 + 4e-13), 3e-11 * (1 - 4e-13), 3e-11}), 2);
    EXPECT_EQ(reportsUntilSettled({1.0, 1.0, 1.001, 1.001, 1.001}), 4);
    EXPECT_EQ(reportsUntilSettled({1.0, 1 + 5e-12, 1 + 1e-11, 1 + 1.5e-11, 1 + 2e-11}), -1);
}

// The worked example at grid size 150: the converged capacitance lies just below the plain run's 19.88058 pF
// (which approaches it from above and stops a little short of its equations' solution), within 0.01 %. It stops
// within the first 1000 sweeps, so its one pass line is measured against the start's 0.001 pF.
TEST(ConvergedRun, TheWorkedExampleSettlesJustBelowTheRun) {
    ScratchFolder folder;
    const ProgramRun run = RunConvergedProgram(folder, WorkedAnswers({{1, "150"}}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = PassLines(folder.Read("output.txt"));
    ASSERT_EQ(lines.size(), 1u);
    const PassLine last = Parse(lines[0]);
    EXPECT_LT(last.pF, 19.88058);
    EXPECT_GT(last.pF, 19.88058 * 0.9999);
    EXPECT_GT(last.change, 1e6);
    EXPECT_NE(run.out.find("0.000000\n" + lines[0] + "\n type any key and press return ?\n"), std::string::npos);
    for (const char* file : {"diag.xls", "voutput.xls", "soutput.xls", "StressMax.txt"})
        EXPECT_FALSE(folder.Read(file).empty()) << file;
}

// The bare coil at grid size 300 takes more than 1000 sweeps: a pass line at 1000, then the last one at the stop,
// measured against the one before; the figure is its equations' solution, 9.32999 pF, below the run's 9.33033.
TEST(ConvergedRun, APassLineEvery1000SweepsThenTheFinalFigures) {
    ScratchFolder folder;
    const ProgramRun run = RunConvergedProgram(
        folder, "300\n3\n1\n96\n60\n10\n8\n24\n14\n0\n0\n12\n4.5\n20\n25\n1\n1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = PassLines(folder.Read("output.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 11), "  1000   C=");
    const PassLine first = Parse(lines[0]);
    const PassLine last = Parse(lines[1]);
    EXPECT_GT(last.count, 1000);
    EXPECT_LT(last.count, 2000);
    EXPECT_EQ(lines[1].substr(lines[1].find("C="), 9), "C=9.32999");
    EXPECT_GT(first.change, 1e5);                // against the start's 0.001 pF
    EXPECT_LT(std::fabs(last.change), 1e-3);     // against the line before
    // The stress line before the last pass line is the largest stress of the report at 1000 sweeps.
    const std::size_t at = run.out.find(lines[1]);
    ASSERT_NE(at, std::string::npos);
    const std::string before = run.out.substr(0, at - 1);
    EXPECT_GT(std::stod(before.substr(before.rfind('\n') + 1)), 0.0);
}

// Up to the pass lines a converged run says and writes what a run says and writes, and it stops where a run stops:
// answers from input.txt, from a pipe (with a refused answer in it), and an input.txt that does not confirm.
struct Answered {
    const char* name;
    std::string answers;
    bool piped;
};

void PrintTo(const Answered& given, std::ostream* os) { *os << given.name; }

class ConvergedDialogue : public testing::TestWithParam<Answered> {};

TEST_P(ConvergedDialogue, SameAsARunUpToThePassLines) {
    const Answered& given = GetParam();
    ProgramRun runs[2];
    std::string outputs[2];
    for (int k = 0; k < 2; ++k) {
        ScratchFolder folder;
        RunOptions options;
        if (k == 1) options.arguments = {"--converged"};
        options.timeoutSeconds = 120;
        if (given.piped) {
            options.piped = given.answers;
        } else {
            folder.Write("input.txt", given.answers);
        }
        runs[k] = RunProgram(folder.path, options);
        outputs[k] = folder.Read("output.txt");
    }
    auto head = [](const std::string& text) { return text.substr(0, text.find(kColumnLabels)); };
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_EQ(head(runs[1].out), head(runs[0].out));
    EXPECT_EQ(head(outputs[1]), head(outputs[0]));
    if (given.piped) {
        EXPECT_NE(runs[1].out.find("Try again!"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ConvergedDialogue,
    testing::Values(Answered{"InputTxt", WorkedAnswers(), false},
                    Answered{"PipeWithARefusedAnswer", WorkedAnswers({{2, "7\n3"}}), true},
                    Answered{"InputTxtNotConfirmed", WorkedAnswers({{23, "0"}}), false}),
    [](const testing::TestParamInfo<Answered>& info) { return std::string(info.param.name); });

}  // namespace
