#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/threads.h"
#include "grid/converged_field.h"
#include "modes/capacitance_matrix.h"
#include "modes/excitations.h"
#include "painted_rooms.h"
#include "solver/charge.h"
#include "solver/converged_solve.h"
#include "solver/direct_solve.h"

namespace {

void Converge(const FieldGrid& grid, float Wall, float Ceil, ConvergedField& field) {
    ConvergedSettings settings;
    settings.threads = 2;
    ConvergedSolve(grid, Wall, Ceil, field, settings, [](const ConvergedProgress&, const ConvergedField&) { return false; });
}

double LargestDifference(const ConvergedField& a, const ConvergedField& b) {
    double worst = 0;
    for (int x = 0; x < a.xsize; ++x)
        for (int y = 0; y < a.ysize; ++y) worst = std::max(worst, std::fabs(a.a(x, y) - b.a(x, y)));
    return worst;
}

// The factored equations are the converged solve's: in every cell of rooms with held cells on the floor, the
// ceiling, the wall and beyond it, and of painted arrangements (a terminated coil over a primary, a bare one
// standing on the floor), the two agree to the converged solve's own stop; the held cells keep their potentials
// exactly, and the coil's charge agrees to 1e-9 of itself.
TEST(DirectSolve, AgreesWithTheConvergedSolveInEveryCell) {
    for (const auto& [Wall, Ceil] : {std::tuple{14.0f, 20.0f}, std::tuple{48.0f, 30.0f}}) {
        const FieldGrid grid = PaintedRoom(Wall, Ceil);
        ConvergedField relaxed(grid);
        Converge(grid, Wall, Ceil, relaxed);
        ConvergedField direct(grid);
        const FactoredRoom room(grid, Wall, Ceil);
        room.Solve(direct);
        EXPECT_LT(LargestDifference(direct, relaxed), 1e-10) << Wall << " by " << Ceil;
        EXPECT_EQ(direct.a(static_cast<int>(Wall) + 1, 2), 0.9f);
        EXPECT_EQ(direct.a(static_cast<int>(Wall), static_cast<int>(Ceil) / 3), 0.375);
    }
    for (const auto& changes : {std::map<int, std::string>{}, std::map<int, std::string>{{3, "1"}, {12, "0"}}}) {
        const PaintedExample painted = PaintExample(WorkedAnswers(changes));
        const CoilCells& c = painted.cells;
        ConvergedField relaxed(painted.grid);
        Converge(painted.grid, c.Wall, c.Ceil, relaxed);
        ConvergedField direct(painted.grid);
        FactoredRoom(painted.grid, c.Wall, c.Ceil).Solve(direct);
        EXPECT_LT(LargestDifference(direct, relaxed), 1e-10);
        const double q = CoilCharge(relaxed, painted.charged, c);
        EXPECT_NEAR(CoilCharge(direct, painted.charged, c), q, 1e-9 * q);
    }
}

// Sets of potentials on a few held cells, solved in blocks (eleven sets: a full block and a short one), give at
// the free cells asked for what the whole field's solve gives with each set alone on the room's held cells (all
// others at 0), and report their progress block by block.
TEST(DirectSolve, SetsOfHeldPotentialsSolveAsEachAlone) {
    const FieldGrid grid = PaintedRoom(30, 24);
    const FactoredRoom room(grid, 30, 24);
    std::vector<CellAt> held;
    for (int x = 0; x <= 2; ++x)
        for (int y = 10; y <= 13; ++y) held.push_back({x, y});
    std::vector<CellAt> at;
    for (int x = 0; x <= 30; ++x)
        for (int y = 0; y <= 24; ++y)
            if (room.IsFree(x, y) && (x + y) % 3 == 0) at.push_back({x, y});
    const int count = 11;
    std::vector<double> potential;
    for (int j = 0; j < count; ++j)
        for (std::size_t c = 0; c < held.size(); ++c) potential.push_back(std::sin(1.0 + j + 0.7 * static_cast<double>(c)));
    std::vector<int> reported;
    const std::vector<double> solved =
        room.SolveAt({held, potential, count}, at, [&reported](int sets) { reported.push_back(sets); });
    EXPECT_EQ(reported, (std::vector<int>{8, 11}));
    for (int j = 0; j < count; ++j) {
        FieldGrid alone = grid;
        std::fill(alone.potential.begin(), alone.potential.end(), 0.0f);
        ConvergedField field(alone);
        for (std::size_t c = 0; c < held.size(); ++c)
            field.a(held[c].x, held[c].y) = potential[static_cast<std::size_t>(j) * held.size() + c];
        room.Solve(field);
        for (std::size_t a = 0; a < at.size(); ++a)
            EXPECT_NEAR(solved[static_cast<std::size_t>(j) * at.size() + a], field.a(at[a].x, at[a].y), 1e-14)
                << j << " at " << at[a].x << ", " << at[a].y;
    }
}

// Rows held across the whole room part it into strips: pieces of the dissection with no free cell, cuts that
// fall on a held row, a tree with several roots. Each strip still solves as the converged solve solves it.
TEST(DirectSolve, ARoomPartedByHeldRowsSolvesInEachPart) {
    const float Wall = 14;
    const float Ceil = 41;
    FieldGrid grid = PaintedRoom(Wall, Ceil);
    for (int y = 5; y < static_cast<int>(Ceil); y += 5)
        for (int x = 0; x < grid.xsize; ++x) {
            grid.a(x, y) = 0.2f * static_cast<float>(y % 3);
            grid.p(x, y) = 1;
        }
    ConvergedField relaxed(grid);
    Converge(grid, Wall, Ceil, relaxed);
    ConvergedField direct(grid);
    FactoredRoom(grid, Wall, Ceil, 3).Solve(direct);
    EXPECT_LT(LargestDifference(direct, relaxed), 1e-10);
}

// The factor and its solves split their work between threads by the tree alone, never by how many threads there
// are: the capacitance matrix of the worked example at grid size 500 (whose largest fronts are factored in panels
// shared between threads) is the same to the bit on one thread, on several, and on several of which the system
// refuses all but one.
TEST(DirectSolve, TheSameBitsWhateverTheThreads) {
    const PaintedExample painted = PaintExample(WorkedAnswers({{1, "500"}}));
    const CoilCells& c = painted.cells;
    const Excitations e = MakeExcitations(painted.charged, c, 40);
    const auto C = [&](unsigned threads, const ThreadStarter& start) {
        const FactoredRoom room(painted.grid, c.Wall, c.Ceil, threads, start);
        return CapacitanceMatrix(room, painted.grid, c, e);
    };
    int granted = 0;
    const ThreadStarter grantingOne = [&granted](std::thread& thread, std::function<void()> body) {
        if (granted++ % 16 != 0) return false;
        thread = std::thread(std::move(body));
        return true;
    };
    const std::vector<double> alone = C(1, StartSystemThread);
    for (const auto& [threads, start] : {std::pair{4u, ThreadStarter(StartSystemThread)},
                                         std::pair{16u, ThreadStarter(StartSystemThread)}, std::pair{16u, grantingOne}}) {
        const std::vector<double> shared = C(threads, start);
        ASSERT_EQ(shared.size(), alone.size());
        EXPECT_EQ(std::memcmp(shared.data(), alone.data(), alone.size() * sizeof(double)), 0) << threads;
    }
    EXPECT_GT(granted, 0);
}

// Eigen cuts its products into blocks by the caches it finds, and the blocks order the sums: on a machine with
// other caches the factor must still give the same bits.
TEST(DirectSolve, TheSameBitsWhateverTheMachinesCaches) {
    const PaintedExample painted = PaintExample(WorkedAnswers({{1, "300"}}));
    const CoilCells& c = painted.cells;
    const Excitations e = MakeExcitations(painted.charged, c, 12);
    const auto C = [&] {
        const FactoredRoom room(painted.grid, c.Wall, c.Ceil, 4, StartSystemThread);
        return CapacitanceMatrix(room, painted.grid, c, e);
    };
    const std::vector<double> here = C();
    for (const auto& [l1, l2, l3] : {std::tuple{16384L, 131072L, 2097152L}, std::tuple{65536L, 4194304L, 33554432L}}) {
        Eigen::setCpuCacheSizes(l1, l2, l3);  // another machine's caches
        const std::vector<double> there = C();
        ASSERT_EQ(there.size(), here.size());
        EXPECT_EQ(std::memcmp(there.data(), here.data(), here.size() * sizeof(double)), 0) << l1 << ' ' << l2;
    }
}

}  // namespace
